// Plain-text listing of everything a loaded RF card module's accessors reach, in a fixed
// order and without addresses, so that two modules can be compared with diff.
#pragma once

#include <rfa/rfa_loader.h>

#include <ostream>

// Writes the listing; creates the card's technology objects on the way, as the framework
// does. Returns false when the module hands out no common object.
bool dump_card(const rfa_module& module, std::ostream& out);
