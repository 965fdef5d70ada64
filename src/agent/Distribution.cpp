/*
 * Stores the centre and spread that subclasses read when they draw.
 */
#include "agent/Distribution.h"

Distribution::Distribution(double mean, double sigma) : _mean(mean), _sigma(sigma) {}
