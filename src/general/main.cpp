/*
 * Creates the shared log before the arguments are parsed and deletes it last.
 */
#include "IO/STDIOHandler.h"
#include "general/ArgumentParser.h"

int main(int argc, char** argv)
{
    Log = new STDIOHandler();
    ArgumentParser* args = new ArgumentParser();
    args->ParseArgs(argc, argv);

    delete args;
    delete Log;
    Log = nullptr;
    return 0;
}
