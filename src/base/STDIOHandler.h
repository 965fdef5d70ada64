#ifndef ZEN_BASE_STDIOHANDLER_H
#define ZEN_BASE_STDIOHANDLER_H

#include "base/OutputHandler.h"

// Writes to standard output.
class STDIOHandler : public OutputHandler {
public:
    using OutputHandler::Write;
    void Write(std::string text) override;
};

#endif
