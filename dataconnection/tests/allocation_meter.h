// Counts the bytes the process holds through operator new, to bound what reading a parcel
// may take. Linking allocation_meter.cpp into a program replaces its operator new and
// delete.
#pragma once

#include <cstddef>

namespace dataconnection_test {

// Starts a new measurement from what is held now.
void reset_peak_allocation();
// The most held since the last reset, beyond what was held at that reset.
size_t peak_allocation();

}  // namespace dataconnection_test
