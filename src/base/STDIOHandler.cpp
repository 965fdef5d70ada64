#include "base/STDIOHandler.h"

void STDIOHandler::Write(std::string text)
{
    WriteLineToStandardOutput(text, this == Log);
}
