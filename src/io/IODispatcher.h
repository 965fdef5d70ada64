#ifndef ZEN_IO_IODISPATCHER_H
#define ZEN_IO_IODISPATCHER_H

#include <memory>
#include <string>
#include <vector>

class Building;
class OutputHandler;
class Pedestrian;
class SubRoomIndex;

// Writes the XML trajectory document (header, geometry, frames, footer) to all of its sinks.
// Base class of the other trajectory writers.
class IODispatcher {
public:
    IODispatcher();
    // A copy starts with no sinks.
    IODispatcher(const IODispatcher& other);
    IODispatcher& operator=(const IODispatcher&) = delete;
    virtual ~IODispatcher();

    // The time step (seconds, > 0) and the steps between two frames (>= 1) that the header
    // states beside the frame rate; without it the header names the frame rate only.
    void SetTiming(double dt, int frameInterval);
    // Threads that format the agent lines of a frame (>= 1; the text is the same for any count).
    void SetThreads(int threads) { _threads = threads < 1 ? 1 : threads; }

    // agents: the pedestrians standing in the subrooms at the start; fps: the rate of the frames
    // written (frames per second).
    virtual void WriteHeader(int agents, double fps, Building* building, int seed);
    virtual void WriteGeometry(Building* building);
    // One frame: the pedestrians subroom by subroom in the listing's order (members: the
    // population's listing over building).
    virtual void WriteFrame(int frameNr, Building* building, const SubRoomIndex& members);
    // Ends the file; after SetRunEnd with the element <runEnd time="s" agents="n"/> before the
    // closing tag: when the run ended and how many were still inside (the last frame can be earlier).
    virtual void WriteFooter();
    void SetRunEnd(double time, int agents);

    // Appends a sink and takes ownership.
    void AddIO(std::unique_ptr<OutputHandler> ioh);
    const std::vector<OutputHandler*>& GetIOHandlers() const;
    // Passes one block of text to every sink, in the order they were added.
    void Write(std::string text);
    // The agent line of one pedestrian; a desired speed of 0 is fatal.
    // elevation: metres, written as the attribute zPos (centimetres) when not null; buildings of
    // one floor leave it out.
    std::string WritePed(Pedestrian* ped, const double* elevation = nullptr);
    // Appends the agent line of WritePed to out.
    void AppendPed(std::string& out, Pedestrian* ped, const double* elevation = nullptr);

private:
    std::vector<std::unique_ptr<OutputHandler>> _owned; // owned, in the order added
    std::vector<OutputHandler*> _outputHandlers;        // the same sinks, not owning
    int _threads = 1;                                   // threads formatting a frame
    bool _runEnded = false;                             // SetRunEnd was called
    double _runEndTime = 0.0;                           // s, end of the last time step
    int _runEndAgents = 0;                              // pedestrians inside at the end
    double _dt = 0;         // seconds; 0: not stated
    int _frameInterval = 0; // steps; 0: not stated
};

#endif
