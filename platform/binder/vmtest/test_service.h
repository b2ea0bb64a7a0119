// The service a helper process of the kernel transport tests offers.
#pragma once

#include <cstdint>
#include <string>

#include "kernel_parcel.h"

namespace kbinder_test {

enum TestCode : uint32_t {
    kEcho = 1,       // int32 n, string s -> n + 1, s
    kHold = 2,       // one-way: waits until kRelease, then counts itself done
    kRelease = 3,    // lets the held one-way call finish
    kHeldCount = 4,  // -> how many held calls finished (waits a while for the first)
    kKeep = 5,       // binder -> the service holds it
    kGiveBack = 6,   // -> the binder held
    kIsKept = 7,     // binder -> 1 when it is the binder held, else 0
    kCallKept = 8,   // -> status and result of an echo of 7 on the binder held
    kForget = 9,     // the service lets the held binder go
};

// The echo both sides serve: the number plus one and the text unchanged.
int32_t echo(kbinder::ReceivedParcel& data, kbinder::KernelParcel* reply);

// Registers the service under `name` on `device` and serves it; returns only on failure.
int runTestService(const std::string& device, const std::string& name);

}  // namespace kbinder_test
