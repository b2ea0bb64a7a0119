// Feeds arbitrary bytes as a kernel property blob to the hex dump and the IN_FORMATS decoder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../tests/fake_blobs.h"
#include "dump.h"

namespace {

constexpr uint32_t blob_id = 7;

FILE* sink() {
    static FILE* null_out = std::fopen("/dev/null", "w");
    return null_out;
}

drmModePropertyRes in_formats_property(uint32_t* blob_ids) {
    drmModePropertyRes prop{};
    prop.prop_id = 31;
    prop.flags = DRM_MODE_PROP_BLOB | DRM_MODE_PROP_IMMUTABLE;
    std::strncpy(prop.name, "IN_FORMATS", sizeof(prop.name) - 1);
    prop.count_blobs = 1;
    prop.blob_ids = blob_ids;
    return prop;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    // Served at exactly its length, as the kernel's ioctl would fill it.
    fake_blobs blobs;
    blobs.add(blob_id, std::vector<uint8_t>(data, data + size));
    const blob_source source = blobs.source();

    dump_blob(sink(), source, blob_id);
    decode_in_formats(sink(), source, blob_id);
    uint32_t blob_ids[] = {blob_id};
    const drmModePropertyRes prop = in_formats_property(blob_ids);
    dump_prop(sink(), source, &prop, prop.prop_id, blob_id);

    if (blobs.outstanding() != 0) __builtin_trap();
    return 0;
}
