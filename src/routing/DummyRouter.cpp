#include "routing/DummyRouter.h"

#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "agent/Pedestrian.h"

int DummyRouter::FindExit(Pedestrian* p)
{
    // This router chooses no navigation line; the force model and the building update read the
    // exit line of every pedestrian, so a pedestrian without one cannot go on.
    if (p->GetExitLine() == nullptr) {
        Fatal("ERROR: \tThe dummy router [%d] sets no exit line and pedestrian [%d] has none. "
              "Configure another router for it.",
              GetID(), p->GetID());
    }
    p->SetExitIndex(1);
    return 1;
}

void DummyRouter::Init(Building* b)
{
    _building = b;
    GetContext().Log().Write("ERROR: \tdo not use this  <<Dummy>> router !!");
}
