#pragma once

#include <string>
#include <vector>

// Builds the device's file system view inside a fresh private mount namespace.
namespace device::enter {

struct MountPlan {
    std::string root;                // host folder laid out as the device
    std::vector<std::string> binds;  // extra host folders shown at the same path
};

// Host folders the device shares wholesale; the rest of the device root is its own.
extern const std::vector<std::string> kSharedFolders;
// Host folders merged entry by entry with the device's own entries, which win.
extern const std::vector<std::string> kMergedFolders;

// Returns an error text, empty on success. Must run before chroot.
std::string applyMountPlan(const MountPlan& plan);

}  // namespace device::enter
