/*
 * Writes text to one file and turns stream errors into failure reports. The file is registered in
 * the run context from a successful open until its close, so a report made meanwhile can list it
 * as incomplete. After a failed write the stream stays bad and later writes return at once, so the
 * fault is reported once.
 */
#include "base/FileHandler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/FatalError.h"
#include "base/OutputFailure.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"

FileHandler::FileHandler(RunContext& context, const char* fileName) : _context(context), _fileName(fileName)
{
    errno = 0;
    _pfp.open(fileName, std::ios::out | std::ios::trunc);
    if (!_pfp.is_open()) {
        // Saved before PrintError, which may change errno.
        const int error = errno;
        _context.PrintError("Error!!! File [%s] could not be opened!\n", fileName);
        Fatal("ERROR: \tcannot open the file <%s> for writing: %s", fileName,
              error != 0 ? std::strerror(error) : "unknown reason");
    }
    // Registered only after the open succeeded: a constructor that throws runs no destructor, so
    // the name would stay listed.
    OutputFailure::RegisterOpen(_context, _fileName);
}

FileHandler::~FileHandler()
{
    if (!_pfp.is_open())
        return;
    const bool wasGood = _pfp.good(); // a failed write has been reported already
    errno = 0;
    _pfp.close();
    const bool failed = wasGood && _pfp.fail();
    const int error = errno != 0 ? errno : EIO;
    OutputFailure::UnregisterOpen(_context, _fileName);
    if (failed)
        OutputFailure::CloseFailed(_context, _fileName, error, _context.IsLog(this));
}

void FileHandler::Write(std::string text)
{
    if (!_pfp.good()) // failed before: the report has been made
        return;
    errno = 0;
    _pfp << text << '\n';
    // Flushing each line brings a write error out here instead of at a later write or the close.
    _pfp.flush();
    if (!_pfp.good())
        OutputFailure::WriteFailed(_context, _fileName, errno != 0 ? errno : EIO, _context.IsLog(this));
}

void FileHandler::WritePart(const std::string& text)
{
    if (!_pfp.good()) // failed before: the report has been made
        return;
    errno = 0;
    // Not flushed, so a failure may surface only in a later write or at the close.
    _pfp << text;
    if (!_pfp.good())
        OutputFailure::WriteFailed(_context, _fileName, errno != 0 ? errno : EIO, _context.IsLog(this));
}

void FileHandler::Write(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    FileHandler::Write(std::move(text));
}
