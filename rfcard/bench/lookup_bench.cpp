// Keyed look-ups of every card module (signal path, FBRx, antenna switch), each over all the
// table's keys, beside std::lower_bound over the same entries timed in the same run. Prints
// nanoseconds per look-up and the module's ratio to the baseline.
//
// Self-timed rather than on the benchmark library: Debian ships that library for the host
// only, and this runs as 32-bit code under the emulator, like the modules' tests.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "rfa/rfa_loader.h"

namespace {

constexpr double min_seconds = 0.2;

struct card_module {
    const char* name;
    const char* path;
};
const card_module modules[] = {
    {"rfcard855", RFCARD855_PATH},
    {"rfcard856", RFCARD856_PATH},
    {"rfcard857", RFCARD857_PATH},
};

// Nanoseconds per key of passes of lookup over keys, repeated for at least min_seconds. The
// clock is read once per batch of about batch_lookups, so small tables time the look-ups,
// not the clock.
constexpr std::size_t batch_lookups = 4096;

template <typename Lookup>
double ns_per_lookup(const std::vector<int16_t>& keys, Lookup lookup) {
    using clock = std::chrono::steady_clock;
    const std::size_t passes = std::max<std::size_t>(1, batch_lookups / keys.size());
    std::size_t lookups = 0, found = 0;
    const clock::time_point start = clock::now();
    double seconds = 0;
    do {
        for (std::size_t pass = 0; pass < passes; ++pass) {
            for (int16_t key : keys) found += lookup(key);
        }
        lookups += passes * keys.size();
        seconds = std::chrono::duration<double>(clock::now() - start).count();
    } while (seconds < min_seconds);
    if (found != lookups) {
        std::fprintf(stderr, "warning: %zu of %zu look-ups failed\n", lookups - found, lookups);
    }
    return seconds * 1e9 / static_cast<double>(lookups);
}

// The same entries searched with std::lower_bound.
bool lower_bound_lookup(const rfc_path_table_info_type* table, int16_t key, const void** out) {
    const rfc_path_table_entry_type* end = table->entries + table->num_entries;
    const rfc_path_table_entry_type* it =
        std::lower_bound(table->entries, end, key,
                         [](const rfc_path_table_entry_type& e, int16_t k) { return e.key < k; });
    if (it == end || it->key != key) return false;
    *out = it->data;
    return true;
}

std::vector<int16_t> keys_of(const rfc_path_table_info_type* table) {
    std::vector<int16_t> keys;
    for (int16_t i = 0; i < table->num_entries; ++i) keys.push_back(table->entries[i].key);
    return keys;
}

// Times lookup over every key of table, then std::lower_bound over the same entries.
template <typename Lookup>
void compare(const char* card, const char* name, const rfc_path_table_info_type* table,
             Lookup lookup) {
    const std::vector<int16_t> keys = keys_of(table);
    const void* sink = nullptr;
    const double module_ns = ns_per_lookup(keys, lookup);
    const double baseline_ns =
        ns_per_lookup(keys, [&](int16_t key) { return lower_bound_lookup(table, key, &sink); });
    std::printf("%-10s %-15s %5zu keys %9.1f ns/lookup   std::lower_bound %9.1f ns   ratio %.2f\n",
                card, name, keys.size(), module_ns, baseline_ns, module_ns / baseline_ns);
}

}  // namespace

int main() {
    for (const card_module& m : modules) {
        std::string error;
        std::unique_ptr<rfa_module> module = rfa_module::load(m.path, error);
        if (module == nullptr) {
            std::fprintf(stderr, "%s: %s\n", m.name, error.c_str());
            return 1;
        }
        rfc_common_data* card = module->card();
        rfc_data_request_type request{};
        request.req = RFC_REQ_AG_DATA;
        compare(m.name, "signal path", card->get_sig_path_table_cfg(), [&](int16_t key) {
            request.sig_path = static_cast<uint16_t>(key);
            const rfc_sig_path_ag_data_type* out = nullptr;
            return card->path_cfg_data_get(&request, &out);
        });
        compare(m.name, "fbrx", card->get_fbrx_path_table_cfg(), [&](int16_t key) {
            const rfc_fbrx_path_data_type* out = nullptr;
            return card->fbrx_cfg_data_get(static_cast<uint16_t>(key), &out);
        });
        rfc_cfg_params_type cfg{};
        cfg.req = RFC_REQ_AG_DATA;
        compare(m.name, "antenna switch", card->get_antenna_path_table_cfg(), [&](int16_t key) {
            cfg.ant_switch_path = static_cast<uint16_t>(key);
            const rfc_ant_switch_path_data_type* out = nullptr;
            return card->get_ant_switch_path_info(&cfg, &out);
        });
    }
    return 0;
}
