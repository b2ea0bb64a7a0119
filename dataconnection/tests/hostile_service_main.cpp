// A data-connection service that answers a registration by sending the registered indication
// the overlapping update, two-way and then one-way, and then a well-formed update, one-way.
// getConfig("sent") answers the statuses those three sends returned, separated by blanks.
// Registers under IDataConnection/hostile and serves until the process is stopped.
#include <mutex>
#include <string>

#include "hostile_update.h"
#include "serve_instance.h"
#include "test_impls.h"

namespace {

using namespace dataconnection_test;

class hostile_service : public test_service {
  public:
    ndk::ScopedAStatus registerForAllBearerAllocationUpdates(
        const std::shared_ptr<dc::IDataConnectionIndication>& indication,
        dc::StatusCode* result) override {
        if (indication == nullptr) return ndk::ScopedAStatus::fromExceptionCode(EX_NULL_POINTER);
        AIBinder* binder = indication->asBinder().get();
        const std::vector<int32_t> update = overlapping_update();
        const std::string sent =
            std::to_string(send_update(binder, update, 0)) + " " +
            std::to_string(send_update(binder, update, FLAG_ONEWAY)) + " " +
            std::to_string(send_update(binder, one_allocation_update(), FLAG_ONEWAY));
        {
            std::lock_guard<std::mutex> lock(sent_mutex_);
            sent_ = sent;
        }
        *result = dc::StatusCode::OK;
        return ndk::ScopedAStatus::ok();
    }

    ndk::ScopedAStatus getConfig(const std::string& key, const std::string& default_value,
                                 std::string* result) override {
        if (key != "sent") return test_service::getConfig(key, default_value, result);
        std::lock_guard<std::mutex> lock(sent_mutex_);
        *result = sent_;
        return ndk::ScopedAStatus::ok();
    }

  private:
    std::mutex sent_mutex_;
    std::string sent_;
};

}  // namespace

int main() { return serve_instance(ndk::SharedRefBase::make<hostile_service>(), "hostile"); }
