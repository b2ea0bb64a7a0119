/*
 * Serves both test classes through one transact callback that dispatches on the code. on_create
 * returns the pointer given to AIBinder_new unchanged, so handlers reach the counter_object
 * without owning it, and on_destroy only counts. The record codes append under the object's mutex
 * and notify its condition variable, which wait_for watches. call_back reads another binder and
 * reaches it through call_add_one, so one transaction can start a nested one.
 */
#include "test_classes.h"

#include <chrono>
#include <new>
#include <stdexcept>

namespace binder_test {

namespace {

binder_status_t on_transact(AIBinder* binder, transaction_code_t code, const AParcel* in,
                            AParcel* out) {
    auto* object = static_cast<counter_object*>(AIBinder_getUserData(binder));
    int32_t value = 0;
    if (code == add_one) {
        binder_status_t status = AParcel_readInt32(in, &value);
        // A failed read is returned as is with nothing written; otherwise 41 is answered with 42.
        return status != STATUS_OK ? status : AParcel_writeInt32(out, value + 1);
    }
    if (code == call_back) {
        ndk::SpAIBinder target;
        binder_status_t status = AParcel_readStrongBinder(in, target.getR());
        if (status == STATUS_OK) status = AParcel_readInt32(in, &value);
        if (status != STATUS_OK) return status;
        if (target.get() == nullptr) return STATUS_UNEXPECTED_NULL;
        // A binder that cannot be associated with counter_class is refused with STATUS_BAD_TYPE
        // before any call is made on it.
        if (!AIBinder_associateClass(target.get(), counter_class())) return STATUS_BAD_TYPE;
        int32_t answer = 0;
        status = call_add_one(target.get(), value, &answer);
        return status != STATUS_OK ? status : AParcel_writeInt32(out, answer);
    }
    if (code == record || code == record_when_open) {
        binder_status_t status = AParcel_readInt32(in, &value);
        if (status != STATUS_OK) return status;
        std::unique_lock<std::mutex> lock(object->mutex);
        // record passes at once; record_when_open sleeps with the mutex released until another
        // thread sets open under the mutex and notifies changed, holding this binder thread all
        // the while.
        object->changed.wait(lock, [&] { return code == record || object->open; });
        object->recorded.push_back(value);
        object->changed.notify_all();
        return STATUS_OK;
    }
    if (code == throw_up) {
        binder_status_t status = AParcel_readInt32(in, &value);
        if (status != STATUS_OK) return status;
        if (value == 0) throw std::bad_alloc();
        if (value == 1) throw std::runtime_error("broken");
        throw value;
    }
    return STATUS_UNKNOWN_TRANSACTION;
}

void* on_create(void* args) { return args; }
// The object is only counted, not freed; the counter is atomic so it can be read without the
// mutex.
void on_destroy(void* data) { ++static_cast<counter_object*>(data)->destroyed; }

}  // namespace

std::vector<int32_t> counter_object::wait_for(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    // Gives up after ten seconds and returns whatever was recorded, so a caller checks the size
    // itself; the copy is made while the lock is held.
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return recorded.size() >= count; });
    return recorded;
}

const AIBinder_Class* counter_class() {
    static AIBinder_Class* clazz =
        AIBinder_Class_define("binder.test.ICounter", on_create, on_destroy, on_transact);
    return clazz;
}

const AIBinder_Class* other_class() {
    static AIBinder_Class* clazz =
        AIBinder_Class_define("binder.test.IOther", on_create, on_destroy, on_transact);
    return clazz;
}

ndk::SpAIBinder new_counter(counter_object* object, bool stable) {
    ndk::SpAIBinder binder(AIBinder_new(counter_class(), object));
    if (stable) AIBinder_markVintfStability(binder.get());
    return binder;
}

binder_status_t call_add_one(AIBinder* binder, int32_t value, int32_t* result,
                             binder_flags_t flags) {
    ndk::ScopedAParcel in, out;
    binder_status_t status = AIBinder_prepareTransaction(binder, in.getR());
    if (status == STATUS_OK) status = AParcel_writeInt32(in.get(), value);
    if (status == STATUS_OK)
        status = AIBinder_transact(binder, add_one, in.getR(), out.getR(), flags);
    // The reply is read only if the transaction produced one; otherwise *result is left untouched.
    if (status == STATUS_OK && out.get() != nullptr) status = AParcel_readInt32(out.get(), result);
    return status;
}

}  // namespace binder_test
