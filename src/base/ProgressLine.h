#ifndef ZEN_BASE_PROGRESSLINE_H
#define ZEN_BASE_PROGRESSLINE_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

class RunContext;

// One line that tells how far a run is: simulated time against tmax, pedestrians inside and
// evacuated, frames written, the real-time factor so far and the estimated wall time left (at
// the pace so far, until tmax; a run ends sooner when the building empties), for example
//   t 12.34/500 s | inside 48, evacuated 12 | frames 13 | 35.2x real time | ~13 s left
// In place (a terminal): one line redrawn after a carriage return, at most four times per second
// of wall time. Plain (a file or a pipe): a line at the first step, then one every five simulated
// seconds. Both end with a final line after the last step ("done in …" instead of the time left).
class ProgressLine {
public:
    enum class Mode { InPlace, Plain };
    // Wall-clock seconds from any fixed origin, never decreasing.
    using Clock = std::function<double()>;

    // Wall seconds between two in-place draws, at least.
    static constexpr double REDRAW_INTERVAL = 0.25;
    // Simulated seconds between two plain lines.
    static constexpr double PLAIN_INTERVAL = 5.0;

    // context: not owned, must outlive this; the line is its live progress line until destroyed.
    // out: not owned, must outlive this; tmax: seconds; dt: seconds, > 0;
    // pedestrians: in the building at the start. The wall clock starts now.
    ProgressLine(RunContext& context, std::FILE* out, Mode mode, double tmax, double dt, int pedestrians,
                 Clock clock = SteadySeconds);
    // Ends an in-place line left unfinished (a run stopped by an error) with a line break.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // On the context's standard error: in place when it is a terminal (cut to its width), plain
    // otherwise.
    static std::unique_ptr<ProgressLine> OnStandardError(RunContext& context, double tmax, double dt, int pedestrians);

    // Columns of the terminal; a longer in-place line is cut to one column less. 0: unknown.
    void SetWidth(int columns);
    // The log writes to the same terminal: ClearForLog erases the line before each log line.
    void SetSharesTerminalWithLog(bool shares);

    // After the step that started at simulated time t (seconds), with the pedestrians still
    // inside and the frames written so far (frame 0 included).
    void Step(double t, int inside, int frames);
    // After the last step, or when no step was taken: the final line.
    void Finish(int inside, int frames);

    // Called before a log line goes to standard output: erases the in-place line when it shares
    // the terminal with the log; the next step draws it again.
    void ClearForLog();

    // The line after `wall` seconds of wall time; final: the run has ended.
    std::string Text(double wall, bool final) const;

    // "4.2 s", "13 s", "3 min 04 s", "1 h 02 min"; "--" for a negative or infinite time.
    static std::string Duration(double seconds);

    // The monotonic clock of the system, in seconds.
    static double SteadySeconds();

private:
    void Draw(bool final);
    void Erase();

    RunContext& _context; // not owned
    std::FILE* _out; // not owned
    Mode _mode;
    double _tmax;     // seconds
    double _dt;       // seconds
    int _pedestrians; // at the start
    Clock _clock;
    double _start;               // clock reading at construction, seconds
    int _width = 0;              // terminal columns, 0 unknown
    bool _sharesTerminal = false;
    double _t = 0.0;             // start of the last step taken, seconds
    double _reached = 0.0;       // simulated time computed so far, seconds
    int _inside;                 // pedestrians in the building
    int _frames = 1;             // frames written, frame 0 included
    double _lastDraw = 0.0;      // clock reading of the last in-place draw, seconds
    std::size_t _drawnLength = 0; // characters of the in-place line on screen, 0 none
    double _nextPlain = 0.0;     // simulated time of the next plain line, seconds
    bool _finished = false;
};

#endif
