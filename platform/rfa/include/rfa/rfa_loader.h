// Loads an RF card module the way the modem's RF software does: dlopen, dm_register_so, then
// everything through the registration record the module handed to the module manager.
#pragma once

#include <rfa/rfc_framework.h>

#include <memory>
#include <string>

class rfa_module {
  public:
    // Loads and registers the module at path; null with the reason in error on failure.
    // Only one module is loaded at a time: the card objects are process-wide singletons.
    static std::unique_ptr<rfa_module> load(const std::string& path, std::string& error);

    // Deletes the card objects through their virtual destructors, forgets them and unloads.
    ~rfa_module();
    rfa_module(const rfa_module&) = delete;
    rfa_module& operator=(const rfa_module&) = delete;

    int register_result() const { return register_result_; }
    const rfc_dm_record_type& record() const { return *record_; }

    int init(unsigned long ref_id) const { return record_->iface->init(ref_id); }
    int deinit(unsigned long ref_id) const { return record_->iface->deinit(ref_id); }
    int resume(unsigned long ref_id) const { return record_->iface->resume(ref_id); }
    int suspend(unsigned long ref_id) const { return record_->iface->suspend(ref_id); }

    // The card's common object, created on first use.
    rfc_common_data* card() const { return record_->names->rfc_card_instance_get(); }

    // An exported symbol of the module, or null.
    void* symbol(const char* name) const;

    // The common class's non-virtual get_rffe_speeds_info, found through the class's name;
    // null when the card has none.
    using rffe_speeds_fn = bool (*)(rfc_common_data* self, uint8_t channel,
                                    const rfc_rffe_clk_setting_type** out);
    rffe_speeds_fn rffe_speeds_info() const;

  private:
    rfa_module(void* handle, const rfc_dm_record_type* record, int register_result)
        : handle_(handle), record_(record), register_result_(register_result) {}

    void* handle_;
    const rfc_dm_record_type* record_;
    int register_result_;
};
