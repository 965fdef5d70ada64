#ifndef ZEN_BASE_STDIOHANDLER_H
#define ZEN_BASE_STDIOHANDLER_H

#include "base/OutputHandler.h"

class RunContext;

// Writes to the standard output of the run context (RunContext::WriteLine).
class STDIOHandler : public OutputHandler {
public:
    // context: not owned, must outlive this.
    explicit STDIOHandler(RunContext& context) : _context(context) {}
    using OutputHandler::Write;
    void Write(std::string text) override;

private:
    RunContext& _context;
};

#endif
