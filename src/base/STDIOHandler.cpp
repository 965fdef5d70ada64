/*
 * Passes each text on, checking at every write whether this sink is the installed log.
 */
#include "base/STDIOHandler.h"

#include "base/RunContext.h"

void STDIOHandler::Write(std::string text)
{
    _context.WriteLine(text, _context.IsLog(this));
}
