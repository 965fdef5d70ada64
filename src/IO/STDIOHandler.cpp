#include "IO/STDIOHandler.h"

#include <cstdio>

void STDIOHandler::Write(std::string text)
{
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
