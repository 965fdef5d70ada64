/*
 * Defines the interface's only non-inline virtual, so common ABIs emit the vtable here.
 */
#include "model/ForceModel.h"

ForceModel::~ForceModel() = default;
