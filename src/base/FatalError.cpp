/*
 * Formats a printf-style message and throws it as FatalError, once va_end has run.
 */
#include "base/FatalError.h"

#include <cstdarg>

#include "base/OutputHandler.h"

void Fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = StringFormatV(format, args);
    va_end(args);
    throw FatalError(message);
}
