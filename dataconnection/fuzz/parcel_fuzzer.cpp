// Arbitrary parcels for every readFromParcel of the package and every transaction
// dispatcher. Input: a target byte, a transaction-code byte (dispatchers only), then the
// parcel's bytes (after the interface token, for dispatchers). In a dispatcher's request,
// a word 0xb1b1b1bN puts a strong binder in its place: a response stub, an indication stub
// or a null binder for N = 0, 1, 2, and one of another class for any other N. Methods that
// are one-way go with the one-way flag.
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

// The binders a request may carry.
AIBinder* argument_binder(uint32_t which) {
    static const std::shared_ptr<quiet_response> response =
        ndk::SharedRefBase::make<quiet_response>();
    static const std::shared_ptr<quiet_indication> indication =
        ndk::SharedRefBase::make<quiet_indication>();
    static const ndk::SpAIBinder binders[] = {
        response->asBinder(), indication->asBinder(), ndk::SpAIBinder(),
        ndk::SharedRefBase::make<quiet_service>()->asBinder()};
    return binders[which < std::size(binders) ? which : std::size(binders) - 1].get();
}

constexpr uint32_t binder_word = 0xb1b1b1b0;

void dispatch(AIBinder* binder, transaction_code_t code, binder_flags_t flags, const uint8_t* data,
              size_t size) {
    ndk::ScopedAParcel in, out;
    if (AIBinder_prepareTransaction(binder, in.getR()) != STATUS_OK) __builtin_trap();
    for (size_t i = 0; i < size; i += 4) {
        uint32_t word = 0;
        std::memcpy(&word, data + i, size - i < 4 ? size - i : 4);
        if ((word & ~0xfu) == binder_word) {
            AParcel_writeStrongBinder(in.get(), argument_binder(word & 0xf));
        } else {
            AParcel_writeInt32(in.get(), int32_t(word));
        }
    }
    AIBinder_transact(binder, code, in.getR(), out.getR(), flags);
}

// A stub of `Bn`; codes below `one_way_below` (other than 0) are its one-way methods.
template <typename Bn, transaction_code_t one_way_below>
void dispatch_to(const uint8_t* data, size_t size) {
    static const std::shared_ptr<Bn> stub = ndk::SharedRefBase::make<Bn>();
    static const ndk::SpAIBinder binder = stub->asBinder();
    if (size == 0) return;
    const transaction_code_t code = codes[data[0] % std::size(codes)];
    const binder_flags_t flags = code != 0 && code < one_way_below ? FLAG_ONEWAY : 0;
    dispatch(binder.get(), code, flags, data + 1, size - 1);
}

using fuzz_target = void (*)(const uint8_t*, size_t);
const fuzz_target targets[] = {
    read_parcelable<dc::BearerInfo>,
    read_parcelable<dc::AllocatedBearers>,
    read_interfaces,
    dispatch_to<quiet_service, 1>,
    dispatch_to<quiet_indication, 2>,
    dispatch_to<quiet_response, 3>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    targets[data[0] % std::size(targets)](data + 1, size - 1);
    return 0;
}
