#ifndef ZEN_IO_FILEHANDLER_H
#define ZEN_IO_FILEHANDLER_H

#include <fstream>

#include "IO/OutputHandler.h"

// Writes to a file, created or emptied by the constructor. A file that cannot be opened is fatal.
class FileHandler : public OutputHandler {
public:
    explicit FileHandler(const char* fileName);
    ~FileHandler() override;
    void Write(std::string text) override;
    void Write(const char* format, ...) override __attribute__((format(printf, 2, 3)));

private:
    std::ofstream _pfp; // owned, closed by the destructor
};

#endif
