#ifndef ZEN_IO_GLANCEHANDLER_H
#define ZEN_IO_GLANCEHANDLER_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/OutputHandler.h"

class RunContext;

class GlanceClient;

// Trajectory sink that streams every block to a viewer over TCP (see GlanceClient for the wire
// format). The XML declaration and the root tags are removed first, so the viewer receives the
// header, geometry, frame and footer elements as separate messages.
// A viewer that goes away costs one WARNING on the log and never the run: later blocks are
// dropped, with a bounded number of reconnections; a new connection gets the header and the
// geometry again before the next block, so the viewer can read what follows.
class GlanceHandler : public OutputHandler {
public:
    struct Options {
        double sendTimeout = 5.0;    // seconds a connect or a stalled send may wait, > 0
        double retryInterval = 1.0;  // wall-clock seconds between reconnection attempts, >= 0
        int maxRetries = 5;          // failed reconnections before streaming stops, >= 0
    };

    // Connects at once; a port outside 1..65535 or an unreachable viewer is fatal.
    // context: the run's log (not owned, must outlive the handler).
    GlanceHandler(RunContext& context, const std::string& hostname, int port);
    GlanceHandler(RunContext& context, const std::string& hostname, int port, const Options& options);
    GlanceHandler(const GlanceHandler&) = delete;
    GlanceHandler& operator=(const GlanceHandler&) = delete;
    ~GlanceHandler() override;

    using OutputHandler::Write; // the printf-style write goes to standard output
    void Write(std::string text) override;

    const GlanceClient* GetClient() const { return _client.get(); }

private:
    // Sends one block; the first failure of a connection is logged as a WARNING.
    bool Send(const std::string& block);
    // Tries a reconnection when one is due; true when the connection is usable again.
    bool TryReconnect();

    RunContext& _context;                  // not owned
    std::unique_ptr<GlanceClient> _client; // owned
    std::vector<std::string> _tags;
    Options _options;
    std::string _header;   // last header block sent, after tag removal
    std::string _geometry; // last geometry block sent, after tag removal
    bool _warned = false;  // the loss of the current connection is on the log
    int _failedRetries = 0;
    std::chrono::steady_clock::time_point _lastAttempt;
};

#endif
