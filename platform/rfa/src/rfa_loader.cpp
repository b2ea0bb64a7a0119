/*
 * Loads one RF card shared library at a time, calls its dm_register_so entry point, and wraps the
 * library handle and the record it registered in an rfa_module. The module's destructor undoes the
 * load: it deletes the six card singletons, clears the registration, closes the library and frees
 * the process-wide flag. Until then, any further load is refused. rffe_speeds_info finds a card
 * class's get_rffe_speeds_info by building its mangled symbol name from the card's runtime type.
 */
#include "rfa/rfa_loader.h"

#include <dlfcn.h>

#include <atomic>
#include <string>
#include <typeinfo>

#include "rfa/rfa_testing.h"

namespace {

std::atomic<bool> module_loaded{false};

template <typename T>
void delete_singleton(T*& ptr) {
    delete ptr;
    ptr = nullptr;
}

}  // namespace

std::unique_ptr<rfa_module> rfa_module::load(const std::string& path, std::string& error) {
    // exchange sets the flag and returns the old value in one atomic step, so of two racing loads
    // only one proceeds. Every failure path below clears the flag again.
    if (module_loaded.exchange(true)) {
        error = "another RF card module is loaded";
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "cannot load " + path;
        module_loaded = false;
        return nullptr;
    }
    using register_fn = int (*)();
    auto dm_register_so = reinterpret_cast<register_fn>(dlsym(handle, "dm_register_so"));
    if (dm_register_so == nullptr) {
        error = path + ": no dm_register_so";
        dlclose(handle);
        module_loaded = false;
        return nullptr;
    }
    // Clearing first ensures that a record left by an earlier module cannot pass as this module's
    // registration when dm_register_so returns 0 without registering.
    rfa_stub::clear_registration();
    const int result = dm_register_so();
    const rfc_dm_record_type* record = rfa_stub::registered_record();
    if (result != 0 || record == nullptr) {
        error = path + ": registration failed";
        dlclose(handle);
        module_loaded = false;
        return nullptr;
    }
    return std::unique_ptr<rfa_module>(new rfa_module(handle, record, result));
}

// The singletons are deleted before dlclose because the objects a card created can run code that
// lives in the library being closed.
rfa_module::~rfa_module() {
    delete_singleton(rfc_common_data::rfc_common_data_ptr);
    delete_singleton(rfc_lte_data::rfc_lte_data_ptr);
    delete_singleton(rfc_nr5g_data::rfc_nr5g_data_ptr);
    delete_singleton(rfc_wcdma_data::rfc_wcdma_data_ptr);
    delete_singleton(rfc_gsm_data::rfc_gsm_data_ptr);
    delete_singleton(rfc_gnss_data::rfc_gnss_data_ptr);
    rfa_stub::clear_registration();
    dlclose(handle_);
    module_loaded = false;
}

void* rfa_module::symbol(const char* name) const { return dlsym(handle_, name); }

rfa_module::rffe_speeds_fn rfa_module::rffe_speeds_info() const {
    // Null when no common card singleton has been set. Otherwise typeid on the object gives the
    // mangled name of its dynamic class.
    rfc_common_data* common = card();
    if (common == nullptr) return nullptr;
    // Members of a class at global scope: _ZN <length><class name> <length><member> E <args>.
    const std::string name = std::string("_ZN") + typeid(*common).name() +
                             "20get_rffe_speeds_infoEhPPK25rfc_rffe_clk_setting_type";
    // Example: for a card class named card, typeid gives "4card", and the lookup is
    // _ZN4card20get_rffe_speeds_infoEhPPK25rfc_rffe_clk_setting_type. Here 20 and 25 are name
    // lengths, h is an unsigned char argument and PPK is a pointer to a pointer to const. A card
    // without that method gives null from dlsym.
    return reinterpret_cast<rffe_speeds_fn>(symbol(name.c_str()));
}
