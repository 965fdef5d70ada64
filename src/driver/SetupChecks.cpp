#include "driver/SetupChecks.h"

#include "base/FatalError.h"
#include "base/RunContext.h"
#include "driver/ArgumentParser.h"

OutputGuard SetupChecks::RunFiles(const ArgumentParser& args)
{
    OutputGuard guard;
    for (const std::string& ini : args.GetIniFiles())
        guard.AddInput("initialisation file", ini);
    guard.AddInput("geometry file", args.GetGeometryFilename());
    guard.AddInput("persons file", args.GetPersonsFilename());
    guard.AddInput("routing file", args.GetRoutingFile());
    guard.AddInput("traffic file", args.GetTrafficFile());

    if (args.GetLog() == 2)
        guard.AddOutput("log file", args.GetErrorLogFile() + ".P0.dat");
    const std::string& mesh = args.GetNavigationMesh();
    if (!mesh.empty()) {
        guard.AddOutput("navigation mesh file", mesh + ".nav");
        guard.AddOutput("navigation mesh viewer file", mesh);
        return guard;
    }
    const std::string& trajectories = args.GetTrajectoriesFile();
    if (!trajectories.empty())
        guard.AddOutput("trajectory file",
                        args.GetFileFormat() == FORMAT_VTK ? trajectories + ".vtk" : trajectories);
    if (!args.GetPathwayFile().empty())
        guard.AddOutput("pathway file", args.GetPathwayFile() + "_p0");
    return guard;
}

namespace {

// mu - sigma, the smallest value a uniform distribution draws, must be above 0.
void CheckDrawnAbove0(double mu, double sigma, const char* what)
{
    if (!(mu - sigma > 0))
        Fatal("ERROR: \tthe %s sigma <%g> has to be below its mu <%g>: every drawn value has to be above 0",
              what, sigma, mu);
}

} // namespace

void SetupChecks::CheckParameters(const ArgumentParser& args)
{
    CheckDrawnAbove0(args.GetV0Mu(), args.GetV0Sigma(), "desired speed");
    if (args.GetV0Mu() + args.GetV0Sigma() > 10)
        Fatal("ERROR: \tthe desired speed mu <%g> plus sigma <%g> has to be at most 10 [m/s]", args.GetV0Mu(),
              args.GetV0Sigma());
    if (args.GetAtauMu() - args.GetAtauSigma() < 0)
        Fatal("ERROR: \tthe speed factor a_tau sigma <%g> has to be at most its mu <%g>: a drawn a_tau below 0 "
              "would shrink the ellipse with speed",
              args.GetAtauSigma(), args.GetAtauMu());
    CheckDrawnAbove0(args.GetAminMu(), args.GetAminSigma(), "minimal first axis a_min");
    CheckDrawnAbove0(args.GetBmaxMu(), args.GetBmaxSigma(), "maximal second axis b_max");
    CheckDrawnAbove0(args.GetBminMu(), args.GetBminSigma(), "minimal second axis b_min");
    CheckDrawnAbove0(args.GetTauMu(), args.GetTauSigma(), "reaction time tau");
    // Every drawn b_min at most every drawn b_max.
    const double largestBmin = args.GetBminMu() + args.GetBminSigma();
    const double smallestBmax = args.GetBmaxMu() - args.GetBmaxSigma();
    if (largestBmin > smallestBmax)
        Fatal("ERROR: \tthe minimal second axis b_min (mu + sigma = %g m) has to be at most the maximal second "
              "axis b_max (mu - sigma = %g m)",
              largestBmin, smallestBmax);

    // The forces blend from their cap to 1/distance over [-w, w] and fade to 0 over [D - w, D]:
    // the two bands must not overlap.
    if (!(args.GetDistEffMaxPed() > 2 * args.GetIntPWidthPed()))
        Fatal("ERROR: \tthe pedestrian force cut-off distance <%g> m has to be above twice its interpolation "
              "width <%g> m",
              args.GetDistEffMaxPed(), args.GetIntPWidthPed());
    if (!(args.GetDistEffMaxWall() > 2 * args.GetIntPWidthWall()))
        Fatal("ERROR: \tthe wall force cut-off distance <%g> m has to be above twice its interpolation width "
              "<%g> m",
              args.GetDistEffMaxWall(), args.GetIntPWidthWall());

    // The driving force moves the velocity dt/tau of the way to the desired one in a step: a
    // step longer than tau overshoots the desired speed (beyond 2 tau the speed grows without
    // bound), and a pedestrian would cross walls in one step.
    // The collision-free speed model has no driving force: its bound is half its time gap
    // (see CollisionFreeSpeedModel), beyond which two pedestrians walking towards each other at
    // their bound speeds could meet within one step.
    if (args.GetModel() == ArgumentParser::Model::CollisionFreeSpeed) {
        const double maxDt = args.GetCollisionFreeSpeed().timeGap / 2.0;
        if (args.Getdt() > maxDt)
            Fatal("ERROR: \tthe time step dt <%g> s has to be at most half the time gap T of the collision-free "
                  "speed model (T/2 = %g s): with a longer step pedestrians could overlap",
                  args.Getdt(), maxDt);
        // The model sees the others within one linked cell: two pedestrians farther apart, each
        // moving at its desired speed, must not meet within one step.
        const double fastestMoves = 2 * (args.GetV0Mu() + args.GetV0Sigma()) * args.Getdt();
        const double seen = args.GetCollisionFreeSpeed().diameter;
        if (args.GetLinkedCells() && !(fastestMoves < args.GetLinkedCellSize() - seen))
            Fatal("ERROR: \ttwo moves at the highest desired speed in one step, 2 x (v0 mu + sigma) x dt = %g m, "
                  "have to be shorter than the linked cell size less the diameter of the collision-free speed "
                  "model (%g m): pedestrians that do not see each other could meet",
                  fastestMoves, args.GetLinkedCellSize() - seen);
    }
    // The contact term is integrated explicitly: k dt^2 above 4 grows without bound; at most 1
    // keeps it damped.
    const double stiffness = args.GetForceOptions().contactStiffness;
    if (args.GetModel() == ArgumentParser::Model::GeneralizedCentrifugalForce && stiffness * args.Getdt() * args.Getdt() > 1)
        Fatal("ERROR: \tthe contact stiffness <%g> 1/s^2 times the squared time step dt <%g> s has to be at most 1: "
              "a stiffer contact makes the step unstable",
              stiffness, args.Getdt());
    const double shortestTau = args.GetTauMu() - args.GetTauSigma();
    if (args.GetModel() == ArgumentParser::Model::GeneralizedCentrifugalForce && args.Getdt() > shortestTau)
        Fatal("ERROR: \tthe time step dt <%g> s has to be at most the shortest reaction time tau (mu - sigma = "
              "%g s): a longer step overshoots the desired speed",
              args.Getdt(), shortestTau);

    switch (args.GetSolver()) {
    case 1:
        break;
    case 2:
        Fatal("ERROR: \tthe solver verlet (2) is not available: only euler (1) can run with this force model");
    case 3:
        Fatal("ERROR: \tthe solver leapfrog (3) is not available: only euler (1) can run with this force model");
    default:
        Fatal("ERROR: \tin Simulation::InitArgs() wrong value for solver type [%d]!!!", args.GetSolver());
    }
}

bool SetupChecks::BuiltInForceParameters(const ArgumentParser& args)
{
    if (args.GetModel() != ArgumentParser::Model::GeneralizedCentrifugalForce)
        return false;
    // A parser that has read nothing holds the built-in values; its own context stays unused.
    RunContext unused;
    const ArgumentParser builtIn(unused);
    return args.GetV0Mu() == builtIn.GetV0Mu() && args.GetAtauMu() == builtIn.GetAtauMu() &&
           args.GetAminMu() == builtIn.GetAminMu() && args.GetBminMu() == builtIn.GetBminMu() &&
           args.GetBmaxMu() == builtIn.GetBmaxMu() && args.GetTauMu() == builtIn.GetTauMu();
}
