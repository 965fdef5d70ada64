/*
 * Sets the default configuration: input and log file names, host and port, time step and end time,
 * and the numeric model parameters.
 */
#include "general/ArgumentParser.h"

#include <cstdlib>

// A default holds until something overwrites it; with these, 500 / 0.01 gives 50000 time steps for
// a full run.
ArgumentParser::ArgumentParser()
    : _personsFilename("inputfiles/persons.xml"),
      _geometryFilename("inputfiles/geo.xml"),
      _hostname("localhost"),
      _errorLogFile("./Logfile.dat"),
      _tmax(500.0),
      _dt(0.01),
      _fps(1.0),
      _linkedCells(false),
      _linkedCellSize(2.2),
      _v0Mu(1.24),
      _v0Sigma(0.26),
      _bMaxMu(0.25),
      _bMaxSigma(0.001),
      _bMinMu(0.2),
      _bMinSigma(0.001),
      _aTauMu(0.53),
      _aTauSigma(0.001),
      _aMinMu(0.18),
      _aMinSigma(0.001),
      _tauMu(0.5),
      _tauSigma(0.001),
      _nuPed(0.4),
      _nuWall(0.2),
      _intPWidthPed(0.1),
      _intPWidthWall(0.1),
      _maxFPed(3.0),
      _maxFWall(3.0),
      _distEffMaxPed(2.0),
      _distEffMaxWall(2.0),
      _seed(0),
      _solver(1),
      _exitStrategy(2),
      _log(0),
      _port(-1),
      _maxOpenMPThreads(0),
      _fileFormat(FORMAT_XML_PLAIN)
{
}

void ArgumentParser::ParseArgs(int, char**) {}
void ArgumentParser::ParseIniFile(std::string) {}
// Does not return: std::exit skips the destructors of local objects in the callers.
void ArgumentParser::Usage(int exitStatus) { std::exit(exitStatus); }
