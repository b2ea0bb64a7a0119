// The adapter interface exported as "bluetoothInterface" and the vendor interface.
#include <cstring>

#include "standin.h"

namespace zenkbt {

namespace {

// Hands the operation name and its argument text to stack_call and returns that result as an int.
// Every int-returning entry of bluetoothInterface reports its status this way.
int as_status(const std::string& op, const std::string& args) {
    return static_cast<int>(stack_call(op, args));
}

// Builds the argument text for set_adapter_property. A null property prints "null". A BDNAME
// property prints quoted text, so bytes 'a','b',0 with len 3 read "ab\0". Any other type prints as
// an unsigned integer.
std::string property_text(const bt_property_t* p) {
    if (!p) return "null";
    std::string value;
    if (p->type == BT_PROPERTY_BDNAME) {
        // Names are shown as text with their length, so a terminating zero shows as \0.
        const auto* bytes = static_cast<const uint8_t*>(p->val);
        // The p->val check keeps a name whose length is nonzero but whose pointer is null from
        // being read. It prints "" instead. A zero or negative len also gives "".
        for (int i = 0; p->val && i < p->len; ++i)
            value += bytes[i] ? std::string(1, static_cast<char>(bytes[i])) : "\\0";
        value = "\"" + value + "\"";
    } else if (p->val && p->len >= 1) {
        // Integer properties are read through the length they claim, up to 4 bytes.
        uint32_t v = 0;
        // At most 4 bytes are copied into the zeroed v, so a longer claimed len cannot overrun it.
        // On a little-endian host, len 2 with bytes 0x34 0x12 prints 4660.
        std::memcpy(&v, p->val, p->len < 4 ? static_cast<size_t>(p->len) : 4u);
        value = std::to_string(v);
    } else {
        // A null value, or a len of zero or less, prints "-".
        value = "-";
    }
    return strf("type=%d len=%d value=%s", p->type, p->len, value.c_str());
}

// Stores the console's callback table in registered().bt, which events.cpp reads through bt(). It
// then records every argument. For init_flags only set or null is recorded, and a null data
// directory is recorded as "null".
int init(bt_callbacks_t* callbacks, bool guest_mode, bool is_common_criteria_mode,
         int config_compare_result, const char** init_flags, bool is_atv,
         const char* user_data_directory) {
    scenario_load();
    registered().bt = callbacks;
    return as_status("init", strf("guest=%d common_criteria=%d config_compare=%d flags=%s atv=%d "
                                  "data_dir=%s",
                                  guest_mode, is_common_criteria_mode, config_compare_result,
                                  init_flags ? "set" : "null", is_atv,
                                  user_data_directory ? user_data_directory : "null"));
}

int enable() { return as_status("enable", ""); }
int disable() { return as_status("disable", ""); }
void cleanup() { stack_call("cleanup", ""); }

int set_adapter_property(const bt_property_t* property) {
    return as_status("set_adapter_property", property_text(property));
}

int create_bond(const RawAddress* addr, int transport) {
    return as_status("create_bond", addr_text(*addr) + strf(" transport=%d", transport));
}

int remove_bond(const RawAddress* addr) { return as_status("remove_bond", addr_text(*addr)); }

// The recorded pin text is cut to the size of the pin array, so a pin_len larger than the array
// never reads past it. The len= field still shows the pin_len the caller gave.
int pin_reply(const RawAddress* addr, uint8_t accept, uint8_t pin_len, bt_pin_code_t* pin) {
    size_t len = pin_len < sizeof pin->pin ? pin_len : sizeof pin->pin;
    std::string text(reinterpret_cast<const char*>(pin->pin), len);
    return as_status("pin_reply", addr_text(*addr) + strf(" accept=%u len=%u pin=%s", accept,
                                                          pin_len, text.c_str()));
}

int ssp_reply(const RawAddress* addr, bt_ssp_variant_t variant, uint8_t accept, uint32_t passkey) {
    return as_status("ssp_reply", addr_text(*addr) + strf(" variant=%d accept=%u passkey=%u",
                                                          variant, accept, passkey));
}

// Records the request first, so it appears even when the result is null. The scenario can mark a
// profile absent to force null. Only "vendor" and "gatt" have tables, and a null name is recorded
// and looked up as "null".
const void* get_profile_interface(const char* profile) {
    std::string name = profile ? profile : "null";
    stack_call("get_profile_interface", name);
    if (scenario_absent(name)) return nullptr;
    if (name == "vendor") return &vendor_interface;
    if (name == "gatt") return &gatt_interface;
    return nullptr;
}

// The stored callouts are what the wake_alarm scenario event uses to arm an alarm.
int set_os_callouts(bt_os_callouts_t* callouts) {
    registered().os = callouts;
    return as_status("set_os_callouts", "");
}

void vendor_init() { stack_call("vendor.init", ""); }
void vendor_cleanup() { stack_call("vendor.cleanup", ""); }

// The absence key joins "test" with the number, so profile 3 is checked as "test3". The call is
// recorded before that check.
void* get_test_ops(int profile) {
    stack_call("vendor.get_test_ops", std::to_string(profile));
    if (scenario_absent("test" + std::to_string(profile))) return nullptr;
    return test_ops(profile);
}

}  // namespace

// The first field carries the table's own size, followed by the three entries in member order.
const btvendor_interface_t vendor_interface = {sizeof(btvendor_interface_t), vendor_init,
                                               vendor_cleanup, get_test_ops};

}  // namespace zenkbt

extern "C" {
// The stack interface, found by name when the library is opened.
__attribute__((visibility("default"))) extern bt_interface_t bluetoothInterface;
// Positional initialisation: the entries must stay in the same order as the members of
// bt_interface_t, after the leading size.
__attribute__((visibility("default"))) bt_interface_t bluetoothInterface = {
    sizeof(bt_interface_t),
    zenkbt::init,
    zenkbt::enable,
    zenkbt::disable,
    zenkbt::cleanup,
    zenkbt::set_adapter_property,
    zenkbt::create_bond,
    zenkbt::remove_bond,
    zenkbt::pin_reply,
    zenkbt::ssp_reply,
    zenkbt::get_profile_interface,
    zenkbt::set_os_callouts,
};
}
