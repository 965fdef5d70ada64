#ifndef ZEN_BASE_OUTPUTHANDLER_H
#define ZEN_BASE_OUTPUTHANDLER_H

#include <cstdarg>
#include <string>

// Line-oriented text sink: every write emits the text, then a line break, then flushes.
class OutputHandler {
public:
    virtual ~OutputHandler() = default;
    virtual void Write(std::string text) = 0;
    // printf-style; the formatted text is never cut, whatever its length. Writes it as text.
    virtual void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// printf-style formatting into a string of any length.
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringFormatV(const char* format, va_list args);

#endif
