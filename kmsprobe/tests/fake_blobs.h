// Hand-built property blobs served by id, each allocated at its exact length so that the
// address sanitizer catches any read past a blob.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "resources.h"

// The source's lambdas capture this, so the fake_blobs must outlive every use of the blob_source
// it returns.
class fake_blobs {
  public:
    void add(uint32_t id, std::vector<uint8_t> bytes) { blobs_[id] = std::move(bytes); }

    blob_source source() {
        return {[this](uint32_t id) -> drmModePropertyBlobRes* {
                    auto it = blobs_.find(id);
                    if (it == blobs_.end()) return nullptr;
                    auto* blob = new drmModePropertyBlobRes{};
                    blob->id = id;
                    blob->length = static_cast<uint32_t>(it->second.size());
                    // An empty blob gets null data with length 0; the free lambda's delete[] on
                    // null does nothing.
                    blob->data = it->second.empty() ? nullptr : new uint8_t[it->second.size()];
                    if (blob->data) std::memcpy(blob->data, it->second.data(), it->second.size());
                    // Counts blobs fetched but not yet freed; outstanding() is 0 once every fetch
                    // has been paired with a free.
                    ++outstanding_;
                    return blob;
                },
                [this](drmModePropertyBlobRes* blob) {
                    delete[] static_cast<uint8_t*>(blob->data);
                    delete blob;
                    --outstanding_;
                }};
    }
    int outstanding() const { return outstanding_; }

  private:
    std::map<uint32_t, std::vector<uint8_t>> blobs_;
    int outstanding_ = 0;
};

// Little-endian byte builder for blob contents.
struct blob_bytes {
    std::vector<uint8_t> bytes;
    // Appends the least significant byte first, so u32(24) adds 18 00 00 00.
    blob_bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    blob_bytes& u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
};
