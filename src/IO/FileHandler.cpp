/*
 * Appends each message as one line to a file that the constructor empties. The flush after every
 * line hands it to the operating system at once, so an abrupt end of the process loses no finished
 * line.
 */
#include "IO/FileHandler.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "IO/FatalError.h"

FileHandler::FileHandler(const char* fileName)
{
    _pfp.open(fileName, std::ios::out | std::ios::trunc);
    if (!_pfp.is_open()) {
        // Reported on standard error: the file may be the log itself.
        std::fprintf(stderr, "Error!!! File [%s] could not be opened!\n", fileName);
        throw FatalError(std::string("File could not be opened: ") + fileName);
    }
}

FileHandler::~FileHandler()
{
    _pfp.close();
}

void FileHandler::Write(std::string text)
{
    _pfp << text << '\n';
    _pfp.flush();
}

void FileHandler::Write(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    // The qualified name skips virtual dispatch, so formatted text takes this class's own path
    // even in a subclass.
    FileHandler::Write(std::move(text));
}
