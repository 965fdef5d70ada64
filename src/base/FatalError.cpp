#include "base/FatalError.h"

#include <cstdarg>
#include <cstdio>

#include "base/OutputHandler.h"
#include "base/RunContext.h"

void Fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = StringFormatV(format, args);
    va_end(args);
    if (Log != nullptr)
        Log->Write(message);
    else
        RunContext::Current().PrintError("%s\n", message.c_str());
    throw FatalError(message);
}
