// The virtual tables of a card's classes as the framework indexes them: every slot, in the
// framework's order, called through the module's own table. The order below is written out
// here, not taken from the framework header the module and this test both compile against,
// so a slot moved in that header is caught.
#include <cxxabi.h>
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>

#include "card_cases.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// A slot of a virtual table: the operation the framework expects there, whether the card
// leaves it to the framework's base class, and for the card's own operations a call with
// real arguments whose answer names the operation.
struct slot_case {
    const char* name;
    bool base;
    std::function<void(const void* fn, void* self)> call;
};

// Calls a slot as the framework does: on i386 a member function takes this as its first
// argument and the caller pops the arguments.
template <typename R, typename... A>
R call_slot(const void* fn, void* self, A... args) {
    return reinterpret_cast<R (*)(void*, A...)>(const_cast<void*>(fn))(self, args...);
}

// A base-class default reads none of its arguments; valid pointers keep a misplaced card
// operation from writing through null.
void call_default(const void* fn, void* self) {
    static uint32_t scratch[64];
    call_slot<uintptr_t>(fn, self, scratch, scratch, scratch, scratch);
}

// "class::operation(arguments)" of the function at address, or "unnamed".
std::string function_at(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_sname == nullptr) return "unnamed";
    int status = 0;
    char* readable = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    const std::string name = status == 0 ? readable : info.dli_sname;
    std::free(readable);
    return name;
}

const void* const* vtable_of(const void* object) {
    return *static_cast<const void* const* const*>(object);
}

}  // namespace

class CardVtableTest : public CardTest {
  protected:
    // Checks slots 2 onwards of object's table against slots; base is the framework class
    // and derived the card's class of the object.
    void check_slots(void* object, const std::string& base, const std::string& derived,
                     const std::vector<slot_case>& slots) {
        ASSERT_NE(object, nullptr);
        const void* const* vtable = vtable_of(object);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const slot_case& s = slots[i];
            const std::string owner = s.base ? base : derived;
            SCOPED_TRACE("slot " + std::to_string(i + 2) + " " + owner + "::" + s.name);
            // Identical operations of two classes may share one body, and so one name.
            const std::string function = function_at(vtable[i + 2]);
            EXPECT_THAT(function, StartsWith(s.base ? base + "::" : card_));
            EXPECT_THAT(function, HasSubstr("::" + std::string(s.name) + "("));
            rfa_stub::take_default_calls();
            if (s.base) {
                call_default(vtable[i + 2], object);
                EXPECT_THAT(rfa_stub::take_default_calls(), ElementsAre(base + "::" + s.name));
            } else {
                s.call(vtable[i + 2], object);
                EXPECT_THAT(rfa_stub::take_default_calls(), IsEmpty());
            }
        }
    }

    // Slots 0 and 1: the complete destructor runs the base destructor and keeps the memory,
    // the deleting one runs it and frees through the framework's allocator. Leaves slot null.
    template <typename T>
    void check_destructors(T*& slot, const std::string& base) {
        ASSERT_NE(slot, nullptr);
        const void* const* vtable = vtable_of(slot);
        std::size_t live = rfa_stub::live_allocations();
        rfa_stub::take_default_calls();
        call_slot<void>(vtable[0], slot);
        EXPECT_THAT(rfa_stub::take_default_calls(), ElementsAre(base + "::~" + base));
        EXPECT_EQ(rfa_stub::live_allocations(), live);
        rfa::operator delete(slot);
        slot = create_again(slot);
        ASSERT_NE(slot, nullptr);
        live = rfa_stub::live_allocations();
        call_slot<void>(vtable_of(slot)[1], slot);
        EXPECT_THAT(rfa_stub::take_default_calls(), ElementsAre(base + "::~" + base));
        EXPECT_EQ(rfa_stub::live_allocations(), live - 1);
        slot = nullptr;
    }

    // The object in a cleared singleton slot, created anew the way the framework creates it.
    template <typename T>
    T* create_again(T*& slot) {
        slot = nullptr;
        if constexpr (std::is_same_v<T, rfc_common_data>) {
            return common();
        } else {
            create_technologies();
            return slot;
        }
    }

    std::string card_class(const char* suffix) const { return card_ + suffix; }

    rfc_cfg_params_type cfg(int32_t band, int8_t rx_tx, uint8_t req) const {
        rfc_cfg_params_type c{};
        c.band = band;
        c.rx_tx = rx_tx;
        c.req = req;
        return c;
    }

    // A band-split row the card answers for the technology, or null.
    const split_case* split_of(const char* tech) const {
        for (const split_case& s : expect().splits) {
            if (std::strcmp(s.tech, tech) == 0) return &s;
        }
        return nullptr;
    }

    // The band-split slot of a technology: its own row answers with its list.
    void band_split_answers(const void* fn, void* self, const char* tech) {
        const split_case* s = split_of(tech);
        const rfc_cfg_params_type c = s != nullptr ? cfg(s->band, s->rx_tx, 0) : cfg(-1, -1, 0);
        const rfc_band_split_list_type* out = nullptr;
        EXPECT_EQ(call_slot<bool>(fn, self, &c, &out), s != nullptr);
        EXPECT_EQ(out, s != nullptr ? table<rfc_band_split_list_type>(s->family) : nullptr);
    }

    void timing_answers(const void* fn, void* self, const rfc_timing_info_type* timing) {
        const rfc_cfg_params_type c = cfg(0, 0, RFC_REQ_AG_DATA);
        const rfc_timing_info_type* out = nullptr;
        EXPECT_TRUE(call_slot<bool>(fn, self, &c, &out));
        EXPECT_EQ(out, timing);
    }

    // A slot whose only argument is an out pointer the card sets to its table family.
    std::function<void(const void*, void*)> hands_out(const char* family) {
        return [this, family](const void* fn, void* self) {
            const void* out = nullptr;
            EXPECT_TRUE(call_slot<bool>(fn, self, &out));
            EXPECT_EQ(out, table<void>(family));
        };
    }

    // A slot without arguments that returns the card's table family.
    std::function<void(const void*, void*)> returns(const char* family) {
        return [this, family](const void* fn, void* self) {
            EXPECT_EQ(call_slot<const void*>(fn, self), table<void>(family));
        };
    }

    // A slot that takes the sub-capability and returns the card's table family for 0.
    std::function<void(const void*, void*)> returns_for_high(const char* family) {
        return [this, family](const void* fn, void* self) {
            EXPECT_EQ(call_slot<const void*>(fn, self, uint8_t{0}), table<void>(family));
        };
    }

    // A slot that returns a sorted table with the given keys.
    std::function<void(const void*, void*)> returns_lookup(std::vector<int16_t> keys) {
        return [keys](const void* fn, void* self) {
            const auto* t = call_slot<const rfc_path_table_info_type*>(fn, self);
            ASSERT_NE(t, nullptr);
            std::vector<int16_t> got;
            for (int16_t i = 0; i < t->num_entries; ++i) got.push_back(t->entries[i].key);
            EXPECT_EQ(got, keys);
        };
    }

    // The first key of a sorted table, found through lookup slot fn with a request the
    // lookup reads; its answer must be that key's record.
    template <typename Request, typename Record>
    void finds_first_key(const void* fn, void* self, const rfc_path_table_info_type* t,
                         Request request) {
        const Record* out = nullptr;
        EXPECT_TRUE(call_slot<bool>(fn, self, &request, &out));
        EXPECT_EQ(static_cast<const void*>(out), t->entries[0].data);
    }
};

TEST_P(CardVtableTest, CommonClassSlotsInTheFrameworksOrder) {
    rfc_common_data* object = common();
    const std::vector<int16_t>& ant_keys = expect().ant_keys;
    std::vector<int16_t> sig_keys;
    const rfc_path_table_info_type* sig_table = object->get_sig_path_table_cfg();
    for (int16_t i = 0; i < sig_table->num_entries; ++i) {
        sig_keys.push_back(sig_table->entries[i].key);
    }
    ASSERT_EQ(sig_keys.size(), expect().sig_paths);
    const rfc_path_table_info_type* ant_table = object->get_antenna_path_table_cfg();

    const std::vector<slot_case> slots = {
        {"get_signals_info", false,
         [&](const void* fn, void* self) {
             rfc_signal_info_wrapper_type wrapper{};
             EXPECT_TRUE(call_slot<bool>(fn, self, &wrapper));
             EXPECT_EQ(wrapper.signal_info_table, table<rfc_signal_info_type>("sig_info"));
         }},
        {"get_gnss_gpio_info", true, nullptr},
        {"sdr_rffe_sig_info_table_get", false,
         [&](const void* fn, void* self) {
             const void* out = nullptr;
             EXPECT_EQ(call_slot<uint32_t>(fn, self, &out, uint8_t{1}), 13u);
             EXPECT_EQ(out, table<void>("sdr_rffe_sig_info"));
         }},
        {"sdr_grfc_sig_info_table_get", false,
         [&](const void* fn, void* self) {
             const void* out = nullptr;
             EXPECT_EQ(call_slot<uint32_t>(fn, self, &out, uint8_t{1}), expect().grfc_signals);
             EXPECT_EQ(out, table<void>("sdr_grfc_sig_info"));
         }},
        {"blank_grfc_sig_info_table_get", true, nullptr},
        {"get_logical_device_cfg", false, returns("logical_devices_list")},
        {"get_phy_device_cfg", false, returns("phy_devices_list")},
        {"get_sig_path_info_config", false, returns("sig_path_info")},
        {"get_ant_path_info_config", false, returns("ant_path_info")},
        {"get_rfcard_data", true, nullptr},
        {"get_logical_path_config", false,
         [&](const void* fn, void* self) {
             rfm_devices_configuration_type copy{};
             EXPECT_TRUE(call_slot<bool>(fn, self, &copy));
             EXPECT_EQ(std::memcmp(&copy, table<void>("logical_device_properties"), sizeof copy),
                       0);
         }},
        {"get_cmn_properties", false, hands_out("cmn_properties")},
        {"get_alt_path_selection_tbl", true, nullptr},
        {"get_irat_alt_path_selection_tbl", true, nullptr},
        {"get_asd_device_info", true, nullptr},
        {"get_ant_switch_path_info", false,
         [&](const void* fn, void* self) {
             rfc_cfg_params_type c = cfg(0, 0, RFC_REQ_AG_DATA);
             c.ant_switch_path = static_cast<uint16_t>(ant_keys.front());
             finds_first_key<rfc_cfg_params_type, rfc_ant_switch_path_data_type>(fn, self,
                                                                                 ant_table, c);
         }},
        {"unique_path_table_get", true, nullptr},
        {"path_cfg_data_get", false,
         [&](const void* fn, void* self) {
             rfc_data_request_type request{};
             request.req = RFC_REQ_AG_DATA;
             request.sig_path = static_cast<uint16_t>(sig_keys.front());
             finds_first_key<rfc_data_request_type, rfc_sig_path_ag_data_type>(fn, self, sig_table,
                                                                               request);
         }},
        {"fbrx_cfg_data_get", false,
         [&](const void* fn, void* self) {
             const rfc_fbrx_path_data_type* out = nullptr;
             EXPECT_TRUE(call_slot<bool>(fn, self, uint32_t{0}, &out));
             EXPECT_EQ(out, table<rfc_fbrx_path_data_type>("fbrx_path_info"));
         }},
        {"rfc_cmw_data_get_rfcard_type", true, nullptr},
        {"get_aggressor_device_associations", true, nullptr},
        {"rfc_get_remapped_device_info", false,
         [&](const void* fn, void* self) {
             EXPECT_TRUE(call_slot<bool>(fn, self, nullptr, nullptr));
         }},
        {"get_sig_path_table_cfg", false, returns_lookup(sig_keys)},
        {"get_fbrx_path_table_cfg", false, returns("fbrx_path_table_info")},
        {"get_antenna_path_table_cfg", false, returns_lookup(ant_keys)},
        {"get_res_alloc_tbl", false,
         returns_for_high("ca_pll_sel_entry_and_unified_tbls_info_ca_cap_high")},
        {"get_rrc_ca_table", false,
         [&](const void* fn, void* self) {
             EXPECT_EQ(
                 call_slot<const void*>(fn, self, uint8_t{0}, uint8_t{1}),
                 table<void>("final_rfm_band_bw_class_combo_info_table_internal_sub_cap_high"));
         }},
        {"get_band_info_rrc_table", !expect().band_info_rrc,
         returns_for_high("bands_info_tbl_high")},
        {"get_rfm_path_info_tbl", false, returns("rfm_path_info_tbl")},
        {"is_fbrx_override_enabled", false,
         [&](const void* fn, void* self) { EXPECT_TRUE(call_slot<bool>(fn, self)); }},
        {"get_nr_bands_bitmask_in_endc", false,
         returns_for_high("nr_bands_bitmask_in_endc_sub_cap_high")},
        {"get_nr_bands_bitmask_in_sa", false,
         returns_for_high("nr_bands_bitmask_in_sa_sub_cap_high")},
        {"get_ver_info", false,
         [&](const void* fn, void* self) {
             char text[RFC_VER_INFO_MAX_LEN] = {};
             uint32_t length = 0;
             EXPECT_TRUE(call_slot<bool>(fn, self, uint8_t{0}, uint8_t{0}, &length, text));
             EXPECT_STREQ(text, "259.1.13");
         }},
        {"get_asp_conflict_matrix", false, returns("asp_conflict_matrix_with_num")},
    };
    ASSERT_EQ(slots.size() + 2, 36u);
    check_slots(object, "rfc_common_data", card_class("_cmn_ag"), slots);
    check_destructors(rfc_common_data::rfc_common_data_ptr, "rfc_common_data");
}

TEST_P(CardVtableTest, TechnologyClassSlotsInTheFrameworksOrder) {
    create_technologies();
    const auto split = [this](const char* tech) {
        return [this, tech](const void* fn, void* self) { band_split_answers(fn, self, tech); };
    };
    const std::vector<slot_case> lte = {
        {"sig_cfg_data_get", true, nullptr},
        {"devices_cfg_data_get", true, nullptr},
        {"timing_cfg_data_get", false,
         [this](const void* fn, void* self) { timing_answers(fn, self, &rfc_zmx_timing_info); }},
        {"band_split_cfg_data_get", false, split("lte")},
        {"ca_scell_log_path_swap_data_get", true, nullptr},
        {"get_rfcard_data", true, nullptr},
        {"get_lte_properties", true, nullptr},
        {"get_lte_srs_grouping_properties", false, hands_out("ant_switch_srs_grouping")},
        {"unique_path_table_get", true, nullptr},
    };
    if (expect().has("lte")) {
        check_slots(rfc_lte_data::rfc_lte_data_ptr, "rfc_lte_data", card_class("_lte_ag"), lte);
        check_destructors(rfc_lte_data::rfc_lte_data_ptr, "rfc_lte_data");
    }

    if (expect().has("nr5g")) {
        const std::vector<slot_case> nr5g = {
            {"band_split_cfg_data_get", false, split("nr5g")},
            {"timing_cfg_data_get", false,
             [this](const void* fn, void* self) {
                 timing_answers(fn, self, &rfc_zmx_nr5g_timing_info);
             }},
        };
        check_slots(rfc_nr5g_data::rfc_nr5g_data_ptr, "rfc_nr5g_data", card_class("_nr5g_ag"),
                    nr5g);
        check_destructors(rfc_nr5g_data::rfc_nr5g_data_ptr, "rfc_nr5g_data");
    }

    // WCDMA and GSM: the same shape, each with its own properties.
    struct tech_case {
        bool present;
        const char* base;
        const char* suffix;
        const char* properties_operation;
        const char* properties;
        void** object;
    };
    const tech_case others[] = {
        {expect().has("wcdma"), "rfc_wcdma_data", "_wcdma_ag", "get_wcdma_properties",
         "wcdma_properties", reinterpret_cast<void**>(&rfc_wcdma_data::rfc_wcdma_data_ptr)},
        {expect().has("gsm"), "rfc_gsm_data", "_gsm_ag", "get_gsm_properties", "gsm_properties",
         reinterpret_cast<void**>(&rfc_gsm_data::rfc_gsm_data_ptr)},
    };
    for (const tech_case& t : others) {
        if (!t.present) continue;
        const std::vector<slot_case> slots = {
            {"sig_cfg_data_get", true, nullptr},
            {"devices_cfg_data_get", true, nullptr},
            {"band_split_cfg_data_get", false, split("none")},
            {t.properties_operation, false, hands_out(t.properties)},
            {"get_rfcard_data", true, nullptr},
            {"unique_path_table_get", true, nullptr},
        };
        check_slots(*t.object, t.base, card_class(t.suffix), slots);
    }

    const std::vector<slot_case> gnss = {
        {"sig_cfg_data_get", true, nullptr},        {"devices_cfg_data_get", true, nullptr},
        {"band_split_cfg_data_get", true, nullptr}, {"get_rfcard_data", true, nullptr},
        {"path_cfg_data_get", true, nullptr},
    };
    if (expect().has("gnss")) {
        check_slots(rfc_gnss_data::rfc_gnss_data_ptr, "rfc_gnss_data", card_class("_gnss_ag"),
                    gnss);
        check_destructors(rfc_gnss_data::rfc_gnss_data_ptr, "rfc_gnss_data");
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, CardVtableTest, ::testing::ValuesIn(card_cases()), card_case_name);

TEST(ModuleManager, TakesOnlyFlagsZero) {
    const rfc_dm_iface_type iface = {};
    const rfc_card_iface_names_type names = {};
    const rfc_dm_record_type record = {&iface, &names};
    rfa_stub::clear_registration();
    for (int flags : {1, -1, 0x100}) {
        EXPECT_NE(dmm_register_dm(flags, &record), 0) << flags;
        EXPECT_EQ(rfa_stub::registered_record(), nullptr);
    }
    EXPECT_EQ(dmm_register_dm(0, &record), 0);
    EXPECT_EQ(rfa_stub::registered_record(), &record);
    rfa_stub::clear_registration();
}
