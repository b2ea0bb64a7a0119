// Arbitrary parcels for every readFromParcel of the package and every transaction
// dispatcher. Input: a target byte, a transaction-code byte (dispatchers only), then the
// parcel's bytes (after the interface token, for dispatchers).
//
// A parcelable that reads successfully must write and read back to an equal value.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnection.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnectionIndication.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BnDataConnectionResponse.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

namespace dc = ::aidl::vendor::zenk::hardware::data::connectionaidl;
using ndk::ScopedAStatus;

class quiet_service : public dc::BnDataConnection {
  public:
    ScopedAStatus getAllBearerAllocations(const std::shared_ptr<dc::IDataConnectionResponse>&,
                                          dc::StatusCode* result) override {
        *result = dc::StatusCode::OK;
        return ScopedAStatus::ok();
    }
    ScopedAStatus getBearerAllocation(int32_t, const std::shared_ptr<dc::IDataConnectionResponse>&,
                                      dc::StatusCode* result) override {
        *result = dc::StatusCode::FAILED;
        return ScopedAStatus::ok();
    }
    ScopedAStatus getConfig(const std::string& key, const std::string& default_value,
                            std::string* result) override {
        *result = key.empty() ? default_value : key;
        return ScopedAStatus::ok();
    }
    ScopedAStatus registerForAllBearerAllocationUpdates(
        const std::shared_ptr<dc::IDataConnectionIndication>&, dc::StatusCode*) override {
        return ScopedAStatus::fromServiceSpecificError(1);
    }
};

class quiet_indication : public dc::BnDataConnectionIndication {
  public:
    ScopedAStatus onBearerAllocationUpdate(const std::vector<dc::AllocatedBearers>&) override {
        return ScopedAStatus::ok();
    }
};

class quiet_response : public dc::BnDataConnectionResponse {
  public:
    ScopedAStatus onAllBearerAllocationsResponse(
        dc::ErrorReason, const std::vector<dc::AllocatedBearers>&) override {
        return ScopedAStatus::ok();
    }
    ScopedAStatus onBearerAllocationResponse(dc::ErrorReason,
                                             const dc::AllocatedBearers&) override {
        return ScopedAStatus::ok();
    }
};

ndk::ScopedAParcel raw_parcel(const uint8_t* data, size_t size) {
    ndk::ScopedAParcel parcel(AParcel_create());
    AParcel_unmarshal(parcel.get(), data, size);
    return parcel;
}

template <typename P>
void read_parcelable(const uint8_t* data, size_t size) {
    ndk::ScopedAParcel parcel = raw_parcel(data, size);
    P value;
    if (value.readFromParcel(parcel.get()) != STATUS_OK) return;
    ndk::ScopedAParcel again(AParcel_create());
    if (value.writeToParcel(again.get()) != STATUS_OK) __builtin_trap();
    AParcel_setDataPosition(again.get(), 0);
    P copy;
    if (copy.readFromParcel(again.get()) != STATUS_OK || copy != value) __builtin_trap();
}

void read_interfaces(const uint8_t* data, size_t size) {
    ndk::ScopedAParcel parcel = raw_parcel(data, size);
    std::shared_ptr<dc::IDataConnection> service;
    std::shared_ptr<dc::IDataConnectionIndication> indication;
    std::shared_ptr<dc::IDataConnectionResponse> response;
    dc::IDataConnection::readFromParcel(parcel.get(), &service);
    dc::IDataConnectionIndication::readFromParcel(parcel.get(), &indication);
    dc::IDataConnectionResponse::readFromParcel(parcel.get(), &response);
}

// The codes each interface defines, and a few it does not.
const transaction_code_t codes[] = {1, 2, 3, 4, 5, 0, 0xfffffe, 0xffffff, 0x1000000};

void dispatch(AIBinder* binder, transaction_code_t code, const uint8_t* data, size_t size) {
    ndk::ScopedAParcel in, out;
    if (AIBinder_prepareTransaction(binder, in.getR()) != STATUS_OK) __builtin_trap();
    for (size_t i = 0; i < size; i += 4) {
        int32_t word = 0;
        std::memcpy(&word, data + i, size - i < 4 ? size - i : 4);
        AParcel_writeInt32(in.get(), word);
    }
    AIBinder_transact(binder, code, in.getR(), out.getR(), 0);
}

template <typename Bn>
void dispatch_to(const uint8_t* data, size_t size) {
    static const std::shared_ptr<Bn> stub = ndk::SharedRefBase::make<Bn>();
    static const ndk::SpAIBinder binder = stub->asBinder();
    if (size == 0) return;
    dispatch(binder.get(), codes[data[0] % std::size(codes)], data + 1, size - 1);
}

using fuzz_target = void (*)(const uint8_t*, size_t);
const fuzz_target targets[] = {
    read_parcelable<dc::BearerInfo>,
    read_parcelable<dc::AllocatedBearers>,
    read_interfaces,
    dispatch_to<quiet_service>,
    dispatch_to<quiet_indication>,
    dispatch_to<quiet_response>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    targets[data[0] % std::size(targets)](data + 1, size - 1);
    return 0;
}
