/*
 * Checks what the ODE solvers ask of their force model in a single solveODE call. Most tests give
 * a solver a recording model that computes nothing, run one step on a loaded building and then
 * read the log of calls. The last test uses a real GCFMModel instead and expects the step to end
 * in a fatal error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/ExpectFatal.h"
#include "common/DynamicsWorld.h"
#include "model/EulerSolver.h"
#include "model/EulerSolverLC.h"
#include "model/ForceModel.h"
#include "model/GCFMModel.h"
#include "model/LeapfrogSolver.h"
#include "model/VelocityVerletSolver.h"
#include "model/DirectionMiddlePoint.h"

namespace {

// Records what a solver asks of its model.
class RecordingModel : public ForceModel {
public:
    // One logged call. Arguments that an entry point does not receive get fillers: tNext is 0.0
    // for CalculateForce, while the room ids are -1 and forces is 0 for CalculateForceLC.
    struct Call {
        std::string entry;
        double t;
        double tNext;
        const Building* building;
        int roomID;
        int subroomID;
        size_t forces;
    };
    void CalculateForce(double time, std::vector<Point>& forces, Building* building, int roomID,
                        int subroomID) const override
    {
        // Only the size on arrival is kept; the vector goes back to the solver unchanged.
        calls.push_back({"CalculateForce", time, 0.0, building, roomID, subroomID, forces.size()});
    }
    void CalculateForceLC(double t, double tNext, Building* building) const override
    {
        calls.push_back({"CalculateForceLC", t, tNext, building, -1, -1, 0});
    }
    std::string writeParameter() const override { return ""; }

    // Mutable because the overrides that append to it are const.
    mutable std::vector<Call> calls;
};

} // namespace

TEST(ODESolver, EulerSolverLCHandsTheWholeStepToTheModel)
{
    std::unique_ptr<Building> building = LoadDynamicsBuilding("corridor.xml");
    RecordingModel model;
    const EulerSolverLC solver(&model);
    EXPECT_EQ(solver.GetModel(), &model);
    solver.solveODE(2.5, 2.51, building.get());
    // ASSERT rather than EXPECT: with an empty log, the calls[0] reads below would be out of
    // bounds.
    ASSERT_EQ(model.calls.size(), 1u);
    EXPECT_EQ(model.calls[0].entry, "CalculateForceLC");
    EXPECT_DOUBLE_EQ(model.calls[0].t, 2.5);
    EXPECT_DOUBLE_EQ(model.calls[0].tNext, 2.51);
    EXPECT_EQ(model.calls[0].building, building.get());
}

TEST(ODESolver, SubroomSolversAskForTheFirstOccupiedSubroom)
{
    std::unique_ptr<Building> building = LoadDynamicsBuilding("three_subrooms.xml");
    FixedRouter router;
    AddPedestrian(building.get(), &router, 1, 1, 0, Point(5.0, 15.0));
    // Added second, yet expected to win: room 0 comes before room 1, and subroom 0 of room 0 gets
    // no pedestrian, so the solvers must pick room 0, subroom 1.
    AddPedestrian(building.get(), &router, 2, 0, 1, Point(15.0, 5.0));
    RecordingModel model;
    const EulerSolver euler(&model);
    const VelocityVerletSolver verlet(&model);
    const LeapfrogSolver leapfrog(&model);
    for (const ODESolver* solver : std::vector<const ODESolver*>{&euler, &verlet, &leapfrog}) {
        // The three solvers share one model, so without this the second would find two calls in
        // the log.
        model.calls.clear();
        solver->solveODE(0.5, 0.51, building.get());
        ASSERT_EQ(model.calls.size(), 1u);
        EXPECT_EQ(model.calls[0].entry, "CalculateForce");
        EXPECT_DOUBLE_EQ(model.calls[0].t, 0.5);
        EXPECT_EQ(model.calls[0].roomID, 0);
        EXPECT_EQ(model.calls[0].subroomID, 1);
        EXPECT_EQ(model.calls[0].forces, 0u);
    }
}

TEST(ODESolver, SubroomSolversDoNothingWithoutPedestrians)
{
    std::unique_ptr<Building> building = LoadDynamicsBuilding("three_subrooms.xml");
    RecordingModel model;
    LeapfrogSolver(&model).solveODE(0.0, 0.01, building.get());
    VelocityVerletSolver(&model).solveODE(0.0, 0.01, building.get());
    EXPECT_TRUE(model.calls.empty());
}

TEST(ODESolverErrors, VelocityVerletWithTheGCFMModelEndsTheRun)
{
    std::unique_ptr<Building> building = LoadDynamicsBuilding("corridor.xml");
    FixedRouter router;
    // Someone must be in the building: with no pedestrians this solver never reaches its model,
    // and no error would appear.
    AddPedestrian(building.get(), &router, 1, 0, 0, Point(5.0, 0.0));
    DirectionMiddlePoint middle;
    GCFMModel model(&middle, 0.4, 0.2, 2.0, 2.0, 0.1, 0.1, 3.0, 3.0);
    const VelocityVerletSolver solver(&model);
    // The model's message goes to standard output: route it to the checked stream.
    EXPECT_FATAL(
        {
            solver.solveODE(0.0, 0.01, building.get());
        }, "CalculateForce is not working: ");
}
