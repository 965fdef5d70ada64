#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "base/FatalError.h"
#include "base/OutputFailure.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "base/STDIOHandler.h"
#include "base/StopRequest.h"
#include "driver/ArgumentParser.h"
#include "driver/Simulation.h"
#include "population/Population.h"

// The end of a run that wrote outputs: standard output still holds buffered per-step lines, and
// a file that could not be closed completely has been reported already.
static int FinalStatus(RunContext& context)
{
    errno = 0;
    std::FILE* out = context.StandardOutput();
    if (std::fflush(out) != 0 || std::ferror(out))
        OutputFailure::WriteFailed(context, "", errno != 0 ? errno : EIO, true);
    return context.OutputFailed() ? 1 : 0;
}

static int Run(RunContext& context, int argc, char** argv)
{
    context.SetLog(std::make_unique<STDIOHandler>(context));
    // A fatal error unwinds through here: the simulation, then the options are destroyed, and
    // every output file they hold is closed as it stands.
    auto args = std::make_unique<ArgumentParser>(context);
    if (!args->ParseArgs(argc, argv)) {
        // The help text was asked for and printed.
        args.reset();
        context.SetLog(nullptr);
        return 0;
    }

    auto sim = std::make_unique<Simulation>(context);
    if (args->GetCheckOnly()) {
        // --check: every problem of the set-up is reported, nothing runs; 1 when any was found.
        const int problems = sim->CheckSetup(args.get());
        sim.reset();
        args.reset();
        context.SetLog(nullptr);
        return problems == 0 ? 0 : 1;
    }
    sim->InitArgs(args.get());
    if (!args->GetNavigationMesh().empty()) {
        // The set-up wrote the navigation mesh instead of preparing a run: no run, no summary.
        sim.reset();
        args.reset();
        context.SetLog(nullptr);
        return FinalStatus(context);
    }

    // Monotonic clock with sub-second resolution, so short runs have a finite real-time factor.
    const auto start = std::chrono::steady_clock::now();
    context.Log().Write("INFO: \tStart runSimulation()\n");
    const int evacTime = sim->RunSimulation();
    context.Log().Write("INFO: \tEnd runSimulation()\n");
    const auto end = std::chrono::steady_clock::now();
    const double execTime = std::chrono::duration<double>(end - start).count();

    context.Log().Write("\nPedestrians not evacuated [%d] threads [%d]", sim->GetNotEvacuated(),
               sim->GetThreadsUsed());
    // Of them, those taken out of the run elsewhere than at an exit (each has its log line).
    const int removed = sim->GetPopulation()->GetNumberRemovedWithoutExit();
    if (removed > 0)
        context.Log().Write("Pedestrians removed [%d]", removed);
    // Pedestrians that stood still in sight of their target, each warned of once in the log.
    if (sim->GetStandStillWarnings() > 0)
        context.Log().Write("Pedestrians standing still [%d]", sim->GetStandStillWarnings());
    context.Log().Write("\nExec Time [s]     : %.2f", execTime);
    context.Log().Write("Evac Time [s]     : %d", evacTime);
    // With pre-movement times the evacuation time above includes them; the travel time alone is
    // the longest walk from a person's start (the end of its pre-movement time) to its exit.
    if (sim->HasPremovement())
        context.Log().Write("Evac Time with pre-movement [s]: %.2f, travel time alone [s]: %.2f",
                   sim->GetPopulation()->GetLastExitTime(), sim->GetPopulation()->GetLongestTravelTime());
    context.Log().Write("Real Time Factor  : %.2f X\n", evacTime / execTime);
    // A run that did not empty the building says so: its evacuation time is only where it ended.
    const std::string unfinished = sim->UnfinishedSummary();
    if (!unfinished.empty())
        context.Log().Write(unfinished);
    const Simulation::RunEnd runEnd = sim->GetRunEnd();
    const int signal = sim->GetStopSignal();

    // The simulation goes first: its parts may still write to the log while being destroyed.
    sim.reset();
    args.reset();
    context.SetLog(nullptr);
    const int status = FinalStatus(context);
    if (runEnd == Simulation::RunEnd::Stopped)
        return 128 + signal;
    if (runEnd == Simulation::RunEnd::Failed)
        return 1;
    return status;
}

int main(int argc, char** argv)
{
    // A closed pipe makes a write fail with EPIPE, reported like any other failed write,
    // instead of ending the process silently.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT, SIGTERM and SIGHUP end the run after its current step, with a complete file.
    StopRequest::InstallHandlers();
    // The run's log, switches, outputs and random source, handed to every part of the run.
    RunContext context;
    try {
        return Run(context, argc, argv);
    } catch (FatalError& error) {
        // Its message goes to the log (standard error when there is none), unless it is there.
        try {
            context.Report(error);
        } catch (const FatalError&) {
            // The log failed as well; that has been reported on standard error.
        }
        return 1;
    } catch (const std::exception& e) {
        try {
            if (context.GetLog() != nullptr)
                context.Log().Write("ERROR: \t%s", e.what());
            else
                context.PrintError("ERROR: \t%s\n", e.what());
        } catch (const FatalError&) {
            // The log failed as well; that has been reported on standard error.
        }
        return 1;
    }
}
