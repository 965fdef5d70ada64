#ifndef ZEN_BASE_FILEHANDLER_H
#define ZEN_BASE_FILEHANDLER_H

#include <fstream>
#include <string>

#include "base/OutputHandler.h"

class RunContext;

// Writes to a file, created or emptied by the constructor. A file that cannot be opened is
// fatal, and so is a write that fails (a full disk, an I/O error): the run stops with an ERROR
// naming the file and the outputs left incomplete.
class FileHandler : public OutputHandler {
public:
    // context: not owned, must outlive this; the file is registered there while it is open.
    FileHandler(RunContext& context, const char* fileName);
    // Closes the file; a failed close is reported (OutputFailure::CloseFailed), not thrown.
    ~FileHandler() override;
    void Write(std::string text) override;
    void Write(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool AcceptsParts() const override { return true; }
    void WritePart(const std::string& text) override;
    const std::string& GetFileName() const { return _fileName; }

private:
    RunContext& _context;
    std::string _fileName;
    std::ofstream _pfp; // owned, closed by the destructor
};

#endif
