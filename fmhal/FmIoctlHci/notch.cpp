// Notch filter selection: asks the modem's network-access service for the active band.
#include <string.h>
#include <tamu/tamu_client.h>

#include <algorithm>
#include <iterator>

#include "../hal_log.h"
#include "FmIoctlHal.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

namespace {

constexpr unsigned kRfBandInfoRequest = 0x31;
constexpr unsigned kResponseSize = 684;
// Response layout: a 32-bit entry count at byte 8, then the first entry's radio interface at byte
// 12 and its active band at byte 16.
constexpr size_t kCountOffset = 8;
constexpr size_t kEntriesOffset = 12;
constexpr uint32_t kTimeout = 4;
constexpr int kNotchReset = 0, kNotchLowBand = 1, kNotchHighBand = 2;

// Inclusive ranges of the active band codes that may affect FM reception.
struct BandRange {
    int first;
    int last;
};
constexpr BandRange kBandsAffectingFm[] = {
    {4, 4},   {6, 6},   {8, 8},     {14, 17},   {47, 48},   {80, 83},
    {88, 88}, {90, 90}, {110, 123}, {126, 126}, {128, 130}, {135, 142},
};

// Copies rather than casts because the offsets need not be aligned; the value is read in host byte
// order.
int32_t readInt32(const uint8_t* p) {
    int32_t v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// Releases the client on the way out of a query, logging a failed release.
int releaseAnd(tamu_client_type client, int result) {
    const int ret = tamu_client_release(client);
    if (ret != TAMU_NO_ERR) {
        FMLOGE("%s: Error while releasing tamu_client: %d", "fmSetDesiredNotchFilter", ret);
    }
    // The release outcome never changes the result handed back.
    return result;
}

}  // namespace

// Returns 1 when `band` falls in any inclusive range, else 0: band 15 lies in {14, 17} and gives
// 1, while band 18 lies in none and gives 0.
int FmIoctlHal::fmBandMayAffectFmRf(int band) {
    return std::any_of(std::begin(kBandsAffectingFm), std::end(kBandsAffectingFm),
                       [band](const BandRange& r) { return band >= r.first && band <= r.last; })
               ? 1
               : 0;
}

// Returns 0 (reset) for `enable` 0 without contacting the modem, 2 when the active band may affect
// FM, 1 otherwise, and -1 when the service, client, request or band count fails.
int FmIoctlHal::fmSetDesiredNotchFilter(int enable) {
    const char* name = "fmSetDesiredNotchFilter";
    if (enable == 0) {
        FMLOGD("Resetting the notchfilters");
        return kNotchReset;
    }
    tamu_idl_service_object_type service = nas_get_service_object_internal_v01(1, 0x141, 6);
    if (service == nullptr) {
        FMLOGE("%s: Not able to get nas service handle\n", name);
        return -1;
    }
    tamu_client_os_params_type os_params;
    memset(&os_params, 0, sizeof(os_params));
    tamu_client_type client = nullptr;
    int ret = tamu_client_init_instance(service, TAMU_CLIENT_INSTANCE_ANY, nullptr, nullptr,
                                        &os_params, kTimeout, &client);
    if (ret != TAMU_NO_ERR) {
        FMLOGE("tamu_client_init_instance failed error %d", ret);
        // On this path the release outcome is neither checked nor logged, unlike in releaseAnd.
        if (client != nullptr) tamu_client_release(client);
        return -1;
    }
    // Zero-filled, so a reply that does not reach byte 8 leaves the count at 0, which the check
    // below rejects.
    uint8_t response[kResponseSize] = {};
    ret = tamu_client_send_msg_sync(client, kRfBandInfoRequest, nullptr, 0, response,
                                    sizeof(response), kTimeout);
    if (ret != TAMU_NO_ERR) {
        FMLOGE("tamu_client_send_msg_sync failed error %d", ret);
        return releaseAnd(client, -1);
    }
    // Exactly one band entry is accepted; a count of 0, or of 2 or more, is treated as invalid.
    if (readInt32(response + kCountOffset) != 1) {
        FMLOGE("%s: band info in not valid", name);
        return releaseAnd(client, -1);
    }
    const int32_t radio_if = readInt32(response + kEntriesOffset);
    const int32_t active_band = readInt32(response + kEntriesOffset + 4);
    FMLOGD("%d: radio_if: %d  active_band: %d\n", 0, radio_if, active_band);
    if (fmBandMayAffectFmRf(active_band)) {
        FMLOGD("%s: It is High band", name);
        return releaseAnd(client, kNotchHighBand);
    }
    FMLOGD("%s: It is Low band", name);
    return releaseAnd(client, kNotchLowBand);
}

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
