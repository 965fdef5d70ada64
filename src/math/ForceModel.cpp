/*
 * Defines the virtual destructor through which concrete models are destroyed correctly.
 */
#include "math/ForceModel.h"

ForceModel::~ForceModel() = default;
