#include "geometry/Point.h"

// All operations of Point are defined inline in the header: they sit on the innermost loops
// of the force computation. This file keeps the class/source pairing of the geometry folder.
