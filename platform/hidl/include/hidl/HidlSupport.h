#pragma once

// Value types that cross HIDL interfaces: byte vectors and death recipients.
#include <stddef.h>
#include <stdint.h>
#include <utils/RefBase.h>
#include <utils/StrongPointer.h>

#include <initializer_list>
#include <vector>

#include "hidl/Status.h"

namespace android {
namespace hidl {
namespace base {
namespace V1_0 {
struct IBase;
}  // namespace V1_0
}  // namespace base
}  // namespace hidl

namespace hardware {

// A vector owned by the caller of each call; the callee copies what it keeps.
template <typename T>
class hidl_vec {
  public:
    hidl_vec() = default;
    hidl_vec(size_t size) : items_(size) {}  // NOLINT: as in generated code
    hidl_vec(std::initializer_list<T> items) : items_(items) {}
    hidl_vec(const std::vector<T>& items) : items_(items) {}  // NOLINT
    template <typename It>
    hidl_vec(It first, It last) : items_(first, last) {}

    size_t size() const { return items_.size(); }
    void resize(size_t size) { items_.resize(size); }
    T* data() { return items_.data(); }
    const T* data() const { return items_.data(); }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + items_.size(); }
    operator std::vector<T>() const { return items_; }  // NOLINT
    bool operator==(const hidl_vec& other) const { return items_ == other.items_; }

    // Copies `size` items from `data`.
    void setTo(const T* data, size_t size) { items_.assign(data, data + size); }

  private:
    std::vector<T> items_;
};

// Told when the process behind an interface object dies.
struct hidl_death_recipient : virtual public RefBase {
    virtual void serviceDied(uint64_t cookie, const wp<hidl::base::V1_0::IBase>& who) = 0;
};

}  // namespace hardware
}  // namespace android
