#ifndef ZEN_DRIVER_SETUPCHECKS_H
#define ZEN_DRIVER_SETUPCHECKS_H

#include "base/OutputGuard.h"

class ArgumentParser;

// Checks of a whole configuration, made at the start of the set-up before any file is read or
// written: the values that only make sense together, and the files of the run.
class SetupChecks {
public:
    // Every input and output file of the run, as the set-up will read and write them: the
    // initialisation, geometry, persons, routing and traffic files; the log file (log 2), the
    // trajectory file (".vtk" added for vtk), the pathway file (name + "_p0") and, for a mesh
    // export, the two mesh files instead of the trajectory and pathway files.
    static OutputGuard RunFiles(const ArgumentParser& args);

    // Values in their own ranges that do not fit together (fatal, with an ERROR naming them):
    // every drawn desired speed, axis and reaction time above 0 (sigma below mu), b_min at most
    // b_max, an interpolation band narrower than half the cut-off distance, and a time step no
    // longer than the shortest reaction time. Also the solver: only euler (1) can run.
    static void CheckParameters(const ArgumentParser& args);

    // True when the force model runs with the built-in desired speed, body (a_tau, a_min, b_min,
    // b_max) and reaction time: flows and crowd speeds then fall far below the empirical data, and
    // the set-up says so once in the log.
    static bool BuiltInForceParameters(const ArgumentParser& args);
};

#endif
