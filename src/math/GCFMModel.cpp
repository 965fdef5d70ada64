#include "math/GCFMModel.h"
