/*
 * Declares a log sink for standard output; the using declaration keeps the printf-style Write
 * visible beside the override.
 */
#ifndef ZEN_IO_STDIOHANDLER_H
#define ZEN_IO_STDIOHANDLER_H

#include "IO/OutputHandler.h"

// Writes to standard output.
class STDIOHandler : public OutputHandler {
public:
    using OutputHandler::Write;
    void Write(std::string text) override;
};

#endif
