#include "base/OutputHandler.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "base/FatalError.h"

std::string StringFormatV(const char* format, va_list args)
{
    // Most texts (a trajectory line, a log message) fit the local buffer and are formatted once;
    // a longer one is formatted again into a buffer of its exact size.
    char local[1024];
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(local, sizeof local, format, copy);
    va_end(copy);
    if (size <= 0)
        return std::string();
    if (static_cast<size_t>(size) < sizeof local)
        return std::string(local, static_cast<size_t>(size));
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(size));
}

std::string StringFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    return text;
}

void OutputHandler::WritePart(const std::string&)
{
    Fatal("ERROR: 	OutputHandler: this output takes whole texts only");
}

void OutputHandler::Write(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    Write(std::move(text));
}
