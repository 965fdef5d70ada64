#include "io/IODispatcher.h"

#include "building/Floors.h"

#include <vector>

#include <cmath>
#include <cstdlib>
#include <set>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"
#include "population/SubRoomIndex.h"

namespace {
// Radians to degrees.
constexpr double RAD_TO_DEG = 57.29577951308232;
} // namespace

IODispatcher::IODispatcher() = default;

IODispatcher::IODispatcher(const IODispatcher&) {}

IODispatcher::~IODispatcher() = default;

void IODispatcher::SetTiming(double dt, int frameInterval)
{
    _dt = dt;
    _frameInterval = frameInterval;
}

void IODispatcher::AddIO(std::unique_ptr<OutputHandler> ioh)
{
    _outputHandlers.push_back(ioh.get());
    _owned.push_back(std::move(ioh));
}

const std::vector<OutputHandler*>& IODispatcher::GetIOHandlers() const
{
    return _outputHandlers;
}

void IODispatcher::Write(const std::string& text)
{
    for (OutputHandler* ioh : _outputHandlers)
        ioh->Write(text);
}

std::string IODispatcher::WritePed(Pedestrian* ped, const double* elevation)
{
    const double v0 = ped->GetV0Norm();
    if (v0 == 0.0) {
        Fatal("ERROR: IODispatcher::WritePed()\t v0=0");
    }
    const JEllipse& ellipse = ped->GetEllipse();
    const double angle = std::atan2(ellipse.GetSinPhi(), ellipse.GetCosPhi()) * RAD_TO_DEG;
    const int color = static_cast<int>(ped->GetV().Norm() / v0 * 255);
    std::string line = StringFormat("<agent ID=\"%d\"\txPos=\"%.2f\"\tyPos=\"%.2f\"\tradiusA=\"%.2f\"\tradiusB=\"%.2f\""
                                    "\tellipseOrientation=\"%.2f\" ellipseColor=\"%d\"",
                                    ped->GetID(), ped->GetPos().GetX() * 100, ped->GetPos().GetY() * 100,
                                    ped->GetLargerAxis() * 100, ped->GetSmallerAxis() * 100, angle, color);
    if (elevation != nullptr)
        line += StringFormat("\tzPos=\"%.2f\"", *elevation * 100);
    return line + "/>\n";
}

void IODispatcher::WriteHeader(int agents, double fps, Building* building, int seed)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<trajectoriesDataset>\n";
    text += "\t<header formatVersion = \"1.0\">\n";
    text += StringFormat("\t\t<agents>%d</agents>\n", agents);
    text += StringFormat("\t\t<seed>%d</seed>\n", seed);
    // Readers time the frames by this rate: a rate below a thousandth keeps its digits.
    text += StringFormat(fps >= 0.001 || fps == 0 ? "\t\t<frameRate>%f</frameRate>\n" : "\t\t<frameRate>%g</frameRate>\n",
                         fps);
    if (_frameInterval > 0) {
        text += StringFormat("\t\t<timeStep>%.15g</timeStep>\n", _dt);
        text += StringFormat("\t\t<frameInterval>%d</frameInterval>\n", _frameInterval);
    }
    // Buildings of several floors: their elevations (centimetres), which the agents' zPos name.
    const std::vector<double> floors = Floors::Elevations(*building);
    if (floors.size() > 1) {
        std::string list;
        for (const double z : floors)
            list += StringFormat(list.empty() ? "%.2f" : " %.2f", z * 100);
        text += "\t\t<floors>" + list + "</floors>\n";
    }
    text += "\t</header>\n";
    Write(text);
}

void IODispatcher::WriteGeometry(Building* building)
{
    std::string text = "\t<geometry>\n";
    // Doors and help lines shared by two subrooms are written once, where first met.
    std::set<int> written;
    for (int i = 0; i < building->GetNumberOfRooms(); i++) {
        Room* room = building->GetRoom(i);
        for (int k = 0; k < room->GetNumberOfSubRooms(); k++) {
            SubRoom* sub = room->GetSubRoom(k);
            text += sub->WriteSubRoom();
            for (Hline* hline : sub->GetAllHlines()) {
                if (written.insert(hline->GetUniqueID()).second)
                    text += hline->WriteElement();
            }
            for (Crossing* crossing : sub->GetAllCrossings()) {
                if (written.insert(crossing->GetUniqueID()).second)
                    text += crossing->WriteElement();
            }
            for (Transition* transition : sub->GetAllTransitions()) {
                if (written.insert(transition->GetUniqueID()).second)
                    text += transition->WriteElement();
            }
        }
    }
    text += "\t</geometry>\n";
    Write(text);
}

void IODispatcher::WriteFrame(int frameNr, Building* building, const SubRoomIndex& members)
{
    std::string text = StringFormat("<frame ID=\"%d\">\n", frameNr);
    // The elevation tells the floors apart where there are several.
    const bool floors = Floors::Count(*building) > 1;
    for (size_t slot = 0; slot < members.Slots(); ++slot) {
        const SubRoom* sub = members.SubRoomAt(slot);
        for (Pedestrian* ped : members.InSlot(slot)) {
            const double z = sub->GetFloorElevation(ped->GetPos());
            text += WritePed(ped, floors ? &z : nullptr);
        }
    }
    text += "</frame>\n";
    Write(text);
}

void IODispatcher::SetRunEnd(double time, int agents)
{
    _runEnded = true;
    _runEndTime = time;
    _runEndAgents = agents;
}

void IODispatcher::WriteFooter()
{
    std::string text;
    if (_runEnded)
        text = StringFormat("<runEnd time=\"%.6f\" agents=\"%d\"/>\n", _runEndTime, _runEndAgents);
    Write(text + "</trajectoriesDataset>\n");
}
