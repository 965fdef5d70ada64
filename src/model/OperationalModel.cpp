/*
 * Holds the out-of-line destructor of the otherwise header-only model interface.
 */
#include "model/OperationalModel.h"

OperationalModel::~OperationalModel() = default;
