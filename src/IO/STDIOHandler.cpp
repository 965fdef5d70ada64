/*
 * Prints one flushed line to standard output, after calling ProgressLine::ClearForLog.
 */
#include "IO/STDIOHandler.h"

#include <cstdio>

#include "IO/ProgressLine.h"

void STDIOHandler::Write(std::string text)
{
    ProgressLine::ClearForLog();
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
