// Advertising sets through the GATT profile's advertiser, and GATT listening through the
// GATT test operations.
#include <cstdio>
#include <vector>

#include "commands.h"
#include "console.h"
#include "parsers.h"
#include "server.h"

namespace {

// Advertising state, written by the start callback on a stack thread.
std::atomic<int> adv_id{-1};
// Set together with adv_id by StartAdvertisingSetCb and read elsewhere only through adv_id; both
// stay -1 until the stack reports a started set.
std::atomic<int> adv_tx_power{-1};
std::atomic<int> adv_status{-1};
// Passed as the registration id on every StartAdvertisingSet call, so all sets share it.
const int adv_reg_id = -1;

// The test GATT application of start_adv, registered once.
std::atomic<int> test_gatt_app{0};

// One interval choice for start_adv_set: the minimum and maximum advertising interval, in the
// 0.625 ms units that kIntervals uses.
struct IntervalChoice {
    uint32_t min;
    uint32_t max;
};

// Units of 0.625 ms, by the interval choice 1 to 3; anything else gives 0 and 0.
const IntervalChoice kIntervals[] = {{0, 0}, {160, 210}, {400, 450}, {1600, 1650}};

// Runs on a stack thread after StartAdvertisingSet; the atomics let console commands read the last
// reported id without a lock.
void StartAdvertisingSetCb(uint8_t advertiser_id, int8_t tx_power, uint8_t status) {
    adv_id = advertiser_id;
    adv_tx_power = tx_power;
    adv_status = status;
}

}  // namespace

void do_start_adv_set(const char* rest) {
    auto properties = static_cast<uint16_t>(get_hex_any(&rest, kNone, 8));
    uint32_t choice = parse_decimal(&rest, kNone);
    // Choice 0 and any choice of 4 or more both select the first entry, so the interval is 0 to 0.
    IntervalChoice interval = choice < 4 ? kIntervals[choice] : kIntervals[0];
    auto primary_phy = static_cast<uint8_t>(parse_decimal(&rest, kNone));
    auto secondary_phy = static_cast<uint8_t>(parse_decimal(&rest, kNone));
    auto own_address_type = static_cast<int8_t>(parse_decimal(&rest, 1));
    printf("%s:: own_address_type=%d, adv_phy=%d, second_adv_phy=%d\n", "do_start_adv_set",
           own_address_type, primary_phy, secondary_phy);

    AdvertiseParameters params{};
    params.advertising_event_properties = properties;
    params.min_interval = interval.min;
    params.max_interval = interval.max;
    params.channel_map = 0x07;
    params.tx_power = -7;
    params.primary_advertising_phy = primary_phy;
    params.secondary_advertising_phy = secondary_phy;
    params.scan_request_notification_enable = 0;
    params.own_address_type = own_address_type;
    // One element: length 10, complete local name "GATT-TOOL".
    std::vector<uint8_t> data = {0x0A, 0x09, 'G', 'A', 'T', 'T', '-', 'T', 'O', 'O', 'L'};
    sGattIfaceScan->advertiser->StartAdvertisingSet(adv_reg_id, StartAdvertisingSetCb, params, data,
                                                    {}, PeriodicAdvertisingParameters{}, {}, 0, 0,
                                                    [](uint8_t, uint8_t) {});
}

void do_unregister_advertiser(const char*) {
    // Before any start callback has run, adv_id is still -1, and the cast turns it into 255.
    sGattIfaceScan->advertiser->Unregister(static_cast<uint8_t>(adv_id.load()));
}

void do_start_adv(const char* rest) {
    uint32_t with_uuid = parse_decimal(&rest, kNone);
    uint32_t start = parse_decimal(&rest, kNone);
    // Registration happens at most once per process: a nonzero id in test_gatt_app blocks any
    // later attempt, while a returned 0 leaves it to be tried again.
    if (with_uuid != 0 && test_gatt_app == 0) {
        bluetooth::Uuid uuid = bluetooth::Uuid::FromString("1122A00D-0000-0000-0123-456789ABCDEF");
        test_gatt_app = test_gatt_ops->register_app(uuid, &gatt_test_callbacks, false);
    }
    puts("Gatt Registration Done");
    auto app = static_cast<uint8_t>(with_uuid != 0 ? test_gatt_app.load() : g_server_if.load());
    // Checked only after registration, so an out-of-range flag still registers the test
    // application.
    if (start > 1) {
        puts("Unknown parameter");
        return;
    }
    const RawAddress any{};
    bool listening = test_gatt_ops->listen(app, start == 1, any);
    printf("Gatt Listen status is %d\n", listening ? 1 : 0);
}
