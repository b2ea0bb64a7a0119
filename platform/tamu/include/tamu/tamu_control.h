#pragma once

// What a test controls of the modem messaging libraries: the network-access service's
// answer to the RF band request, failures of each call, and the calls made.
#include <stdint.h>

#include <string>
#include <vector>

namespace tamu_standin {

struct BandEntry {
    int32_t radio_if;
    int32_t active_band;
};

// Service available, every call succeeds, one LTE entry on band 3, no calls recorded.
void reset();
void setServiceAvailable(bool available);
// Result of the next init; `give_handle` hands out a client even when failing.
void setInitResult(int result, bool give_handle);
void setSendResult(int result);
void setReleaseResult(int result);
// The entries of the band answer; `count` may differ from the entries given.
void setBandInfo(int32_t count, std::vector<BandEntry> entries);

// One text per call, every argument shown: "service 1 0x141 6",
// "init 0xffff cb null data null params clear timeout 4 -> client 1" (params: the parameter
// block null, all zero or not), "send client 1 0x31 req null 0 resp 684 timeout 4",
// "release client 1". Clients are numbered from 1 after each reset.
std::vector<std::string> calls();
// Clients created and not released.
int liveClients();

}  // namespace tamu_standin
