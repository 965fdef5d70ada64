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
    // True for a sink that can take a long text in parts (WritePart), so that it need not be
    // held whole in memory. The base class and a sink that needs whole texts say false.
    virtual bool AcceptsParts() const { return false; }
    // Writes the leading part of a text that the next Write completes, without the line break
    // and the flush of Write. Only for a sink that AcceptsParts; the others are fatal.
    virtual void WritePart(const std::string& text);
};

// printf-style formatting into a string of any length.
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringFormatV(const char* format, va_list args);

#endif
