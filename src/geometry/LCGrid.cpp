#include "geometry/LCGrid.h"
