/*
 * Formats a run as trajectory XML and passes the text to its registered sinks. The pieces form one
 * document: WriteHeader opens the root element, WriteGeometry and the WriteFrame calls fill it,
 * and WriteFooter closes it, so they have to be called in that order. SetTiming has to come before
 * the header and SetRunEnd before the footer for their values to appear. Most text goes through
 * Write; WriteFrame can also hand a large frame to the sinks piece by piece, after formatting its
 * agents on several threads.
 */
#include "io/IODispatcher.h"

#include "building/Floors.h"

#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/ThreadHandOver.h"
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

// Appends the printf-style text to out, through a local buffer when it fits.
__attribute__((format(printf, 2, 3))) void AppendFormat(std::string& out, const char* format, ...)
{
    char local[512];
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the list it is given, so it gets the copy and args stays usable for the
    // StringFormatV fallback. The size excludes the terminator: 511 characters still fit, 512 take
    // the fallback.
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(local, sizeof local, format, copy);
    va_end(copy);
    if (size > 0 && static_cast<size_t>(size) < sizeof local)
        out.append(local, static_cast<size_t>(size));
    else if (size > 0)
        out += StringFormatV(format, args);
    va_end(args);
}
} // namespace

IODispatcher::IODispatcher() = default;

// Copies nothing from the source. The handlers are held by unique_ptr and cannot be shared, so the
// new dispatcher starts without sinks.
IODispatcher::IODispatcher(const IODispatcher&) {}

IODispatcher::~IODispatcher() = default;

void IODispatcher::SetTiming(double dt, int frameInterval)
{
    _dt = dt;
    _frameInterval = frameInterval;
}

void IODispatcher::AddIO(std::unique_ptr<OutputHandler> ioh)
{
    // The raw pointer has to be taken before the move, which leaves ioh null. _owned keeps the
    // handler alive for the pointer in _outputHandlers.
    _outputHandlers.push_back(ioh.get());
    _owned.push_back(std::move(ioh));
}

const std::vector<OutputHandler*>& IODispatcher::GetIOHandlers() const
{
    return _outputHandlers;
}

void IODispatcher::Write(std::string text)
{
    // The last sink takes the text itself: a frame is not copied once more.
    for (size_t i = 0; i < _outputHandlers.size(); ++i) {
        if (i + 1 < _outputHandlers.size())
            _outputHandlers[i]->Write(text);
        else
            _outputHandlers[i]->Write(std::move(text));
    }
}

std::string IODispatcher::WritePed(Pedestrian* ped, const double* elevation)
{
    std::string line;
    AppendPed(line, ped, elevation);
    return line;
}

void IODispatcher::AppendPed(std::string& out, Pedestrian* ped, const double* elevation)
{
    // v0 is the divisor of the colour below, so zero is refused here.
    const double v0 = ped->GetV0Norm();
    if (v0 == 0.0) {
        Fatal("ERROR: IODispatcher::WritePed()\t v0=0");
    }
    const JEllipse& ellipse = ped->GetEllipse();
    // Sine and cosine together give the full range from -180 to 180 degrees: sine 1 and cosine 0
    // make 90.
    const double angle = std::atan2(ellipse.GetSinPhi(), ellipse.GetCosPhi()) * RAD_TO_DEG;
    // Colour is the speed relative to v0, truncated: 0.65 m/s at a v0 of 1.3 m/s gives 127.5,
    // written as 127.
    const int color = static_cast<int>(ped->GetV().Norm() / v0 * 255);
    // Lengths go from metres to centimetres, so an x of 1.234 is written as 123.40.
    AppendFormat(out, "<agent ID=\"%d\"\txPos=\"%.2f\"\tyPos=\"%.2f\"\tradiusA=\"%.2f\"\tradiusB=\"%.2f\""
                      "\tellipseOrientation=\"%.2f\" ellipseColor=\"%d\"",
                 ped->GetID(), ped->GetPos().GetX() * 100, ped->GetPos().GetY() * 100,
                 ped->GetLargerAxis() * 100, ped->GetSmallerAxis() * 100, angle, color);
    if (elevation != nullptr)
        AppendFormat(out, "\tzPos=\"%.2f\"", *elevation * 100);
    out += "/>\n";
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
    // Both timing elements are left out unless SetTiming gave a positive frame interval.
    if (_frameInterval > 0) {
        text += StringFormat("\t\t<timeStep>%.15g</timeStep>\n", _dt);
        text += StringFormat("\t\t<frameInterval>%d</frameInterval>\n", _frameInterval);
    }
    // Buildings of several floors: their elevations (centimetres), which the agents' zPos name.
    const std::vector<double> floors = Floors::Elevations(*building);
    // Floors at 0 and 3.5 m are listed as 0.00 350.00; the empty list marks the first entry, which
    // gets no leading blank.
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
    // One set serves help lines, crossings and transitions alike, because ids are unique across
    // all segments of a building. The segments must be numbered by now: several that still carry
    // -1 would count as one.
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
    // Where every sink takes parts, the frame goes out in parts instead of being held whole: a
    // frame of a million agents is some 130 MB.
    bool parts = !_outputHandlers.empty();
    // A single sink that does not take parts makes the frame go out whole to all of them.
    for (const OutputHandler* ioh : _outputHandlers)
        parts = parts && ioh->AcceptsParts();
    // The agents in the order of the file, with their elevations where there are several floors.
    // A frame that cannot be written is refused before any part of it is written.
    struct Agent {
        Pedestrian* ped;
        double z; // metres
    };
    std::vector<Agent> agents;
    const bool floors = Floors::Count(*building) > 1;
    agents.reserve(members.Size());
    for (size_t slot = 0; slot < members.Slots(); ++slot) {
        const SubRoom* sub = members.SubRoomAt(slot);
        for (Pedestrian* ped : members.InSlot(slot)) {
            // Checking here also keeps the same test in AppendPed from failing inside the parallel
            // region, which an exception must not leave.
            if (ped->GetV0Norm() == 0.0)
                Fatal("ERROR: IODispatcher::WritePed()\t v0=0");
            agents.push_back({ped, floors ? sub->GetFloorElevation(ped->GetPos()) : 0.0});
        }
    }
    std::string text = StringFormat("<frame ID=\"%d\">\n", frameNr);
    if (!parts)
        text.reserve(agents.size() * 160 + 64); // about the length of an agent line
    // Blocks of agents formatted on threads, then passed on in order.
    constexpr size_t kBlock = 4096;
    // Rounds up: 10000 agents make 3 blocks, the last with 1808 agents. With 2 threads they are
    // done in two rounds, of 2 blocks and 1. Without agents there are no blocks and the frame is
    // just its two tags.
    const size_t blocks = (agents.size() + kBlock - 1) / kBlock;
    const int threads = static_cast<int>(std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(_threads), blocks)));
    std::vector<std::string> formatted(static_cast<size_t>(threads));
    for (size_t first = 0; first < blocks; first += static_cast<size_t>(threads)) {
        const long count = static_cast<long>(std::min(blocks - first, static_cast<size_t>(threads)));
        // The hand-overs are paired by address: agents goes from this thread to the team, and
        // formatted comes back from the team after the loop.
        HandOver(&agents);
#pragma omp parallel num_threads(threads)
        {
            TakeOver(&agents);
#pragma omp for schedule(static, 1)
            // Each iteration writes only its own string, so the threads need no lock.
            for (long b = 0; b < count; ++b) {
                std::string& out = formatted[static_cast<size_t>(b)];
                out.clear();
                const size_t begin = (first + static_cast<size_t>(b)) * kBlock;
                const size_t end = std::min(agents.size(), begin + kBlock);
                for (size_t a = begin; a < end; ++a)
                    AppendPed(out, agents[a].ped, floors ? &agents[a].z : nullptr);
            }
            HandOver(&formatted);
        }
        TakeOver(&formatted);
        // Appending by block number keeps the agents in file order, whichever thread finishes
        // first. In parts mode the first part also carries the opening frame tag, still waiting in
        // text.
        for (long b = 0; b < count; ++b) {
            text += formatted[static_cast<size_t>(b)];
            if (parts) {
                for (OutputHandler* ioh : _outputHandlers)
                    ioh->WritePart(text);
                text.clear();
            }
        }
    }
    text += "</frame>\n";
    // In parts mode with agents only the closing tag is left here, so a sink gets the end of such
    // a frame through Write and not WritePart.
    Write(std::move(text));
}

void IODispatcher::SetRunEnd(double time, int agents)
{
    _runEnded = true;
    _runEndTime = time;
    _runEndAgents = agents;
}

void IODispatcher::WriteFooter()
{
    // Without an earlier SetRunEnd the footer is the closing root tag alone, with no runEnd
    // element.
    std::string text;
    if (_runEnded)
        text = StringFormat("<runEnd time=\"%.6f\" agents=\"%d\"/>\n", _runEndTime, _runEndAgents);
    Write(text + "</trajectoriesDataset>\n");
}
