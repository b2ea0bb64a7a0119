/*
 * Prints KMS objects as text: modes with their flag and type names, properties with their kind,
 * allowed values, current value and blob bytes, and the IN_FORMATS blob decoded into one line per
 * format listing its modifiers. Blobs are fetched from a blob_source and held by held_blob, which
 * hands each one back to the same source when the printing function returns. dump_prop is the
 * entry point that reaches dump_blob and decode_in_formats. Every read from blob bytes goes
 * through read_at, and the format decoder checks offsets and counts against the blob length before
 * reading any of them.
 */
#include "dump.h"

#include <cstring>

#include "names.h"

namespace {

// A fetched blob that is handed back to its source when it goes out of scope.
class held_blob {
  public:
    // The blob may come back null; data() then returns nullptr and length() returns 0, so callers
    // print nothing from it.
    held_blob(const blob_source& blobs, uint32_t id) : blobs_(blobs), blob_(blobs.get(id)) {}
    ~held_blob() {
        if (blob_ != nullptr) blobs_.release(blob_);
    }
    held_blob(const held_blob&) = delete;
    held_blob& operator=(const held_blob&) = delete;

    // Non-copyable so that each fetched blob is released exactly once, by the destructor.
    const uint8_t* data() const {
        return blob_ ? static_cast<const uint8_t*>(blob_->data) : nullptr;
    }
    size_t length() const { return data() != nullptr ? blob_->length : 0; }

  private:
    const blob_source& blobs_;
    drmModePropertyBlobRes* blob_;
};

// Bit i of bits selects names[i], joined with ", ": bits 0b101 prints "names[0], names[2]". Bits
// at position N and above have no name and are ignored.
template <size_t N>
void print_bit_names(FILE* out, uint32_t bits, const char* const (&names)[N]) {
    const char* separator = "";
    for (size_t i = 0; i < N; ++i) {
        if (bits & (1u << i)) {
            std::fprintf(out, "%s%s", separator, names[i]);
            separator = ", ";
        }
    }
}

// Kind test of a property: the extended-type field decides when set, a legacy bit otherwise.
bool property_is(const drmModePropertyRes& prop, uint32_t type) {
    uint32_t extended = prop.flags & DRM_MODE_PROP_EXTENDED_TYPE;
    return extended != 0 ? extended == type : (prop.flags & type) != 0;
}

struct property_kind {
    uint32_t type;
    const char* word;
};
// Kinds are printed in this order on the flags line, each word carrying its own leading space.
const property_kind property_kinds[] = {
    {DRM_MODE_PROP_SIGNED_RANGE, " signed range"},
    {DRM_MODE_PROP_RANGE, " range"},
    {DRM_MODE_PROP_ENUM, " enum"},
    {DRM_MODE_PROP_BITMASK, " bitmask"},
    {DRM_MODE_PROP_BLOB, " blob"},
    {DRM_MODE_PROP_OBJECT, " object"},
};

// Copies through memcpy so blob bytes at any offset can be read without alignment assumptions; the
// caller must have checked that offset plus sizeof(T) lies inside the blob.
template <typename T>
T read_at(const uint8_t* data, uint64_t offset) {
    T value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

constexpr uint64_t modifier_entry_size = 24;  // u64 formats, u32 offset, u32 pad, u64 modifier

}  // namespace

// The lowest byte is printed first: a value of 0x44434241 prints " ABCD".
void print_fourcc(FILE* out, uint32_t fourcc) {
    std::fprintf(out, " %c%c%c%c", fourcc & 0xff, (fourcc >> 8) & 0xff, (fourcc >> 16) & 0xff,
                 (fourcc >> 24) & 0xff);
}

void dump_mode(FILE* out, const drmModeModeInfo& mode) {
    // The name is bounded by the array size because it need not end in a NUL.
    std::fprintf(out, "  %.*s %d %d %d %d %d %d %d %d %d %d", static_cast<int>(sizeof(mode.name)),
                 mode.name, mode.vrefresh, mode.hdisplay, mode.hsync_start, mode.hsync_end,
                 mode.htotal, mode.vdisplay, mode.vsync_start, mode.vsync_end, mode.vtotal,
                 mode.clock);
    std::fputs(" flags: ", out);
    print_bit_names(out, mode.flags, mode_flag_names);
    std::fputs("; type: ", out);
    print_bit_names(out, mode.type, mode_type_names);
    std::fputc('\n', out);
}

// Prints the blob as hex, 16 bytes per line, each line opened by a newline and three tabs; a
// missing or empty blob prints only the final newline.
void dump_blob(FILE* out, const blob_source& blobs, uint32_t blob_id) {
    held_blob blob(blobs, blob_id);
    const uint8_t* data = blob.data();
    for (size_t i = 0; i < blob.length(); ++i) {
        if (i % 16 == 0) std::fputs("\n\t\t\t", out);
        std::fprintf(out, "%.2hhx", data[i]);
    }
    std::fputc('\n', out);
}

void decode_in_formats(FILE* out, const blob_source& blobs, uint32_t blob_id) {
    std::fputs("\t\tin_formats blob decoded:\n", out);
    held_blob blob(blobs, blob_id);
    const uint8_t* data = blob.data();
    if (data == nullptr) {
        std::fputc('\n', out);
        return;
    }

    const uint64_t length = blob.length();
    drm_format_modifier_blob header{};
    // A blob shorter than the header leaves the header zeroed and fails the check below.
    if (length >= sizeof(header)) header = read_at<drm_format_modifier_blob>(data, 0);
    // The sums are done in 64 bits so a large offset or count cannot wrap past the length test.
    // Example: a 64-byte blob with 2 formats at offset 24 (ending at 32) and 1 modifier entry at
    // offset 32 (ending at 56) fits.
    const bool fits =
        length >= sizeof(header) &&
        uint64_t{header.formats_offset} + uint64_t{header.count_formats} * 4 <= length &&
        uint64_t{header.modifiers_offset} +
                uint64_t{header.count_modifiers} * modifier_entry_size <=
            length;
    if (!fits) {
        std::fprintf(out, "\t\t\tinvalid blob: offsets and counts exceed its %llu bytes\n",
                     static_cast<unsigned long long>(length));
        return;
    }

    for (uint32_t i = 0; i < header.count_formats; ++i) {
        std::fputs("\t\t\t", out);
        print_fourcc(out, read_at<uint32_t>(data, header.formats_offset + uint64_t{i} * 4));
        std::fputs(": ", out);
        for (uint32_t j = 0; j < header.count_modifiers; ++j) {
            // Each modifier entry covers 64 formats starting at its own offset: bit k of its mask
            // refers to format offset + k.
            const uint64_t entry = header.modifiers_offset + uint64_t{j} * modifier_entry_size;
            const uint64_t formats = read_at<uint64_t>(data, entry);
            const uint32_t offset = read_at<uint32_t>(data, entry + 8);
            const uint64_t modifier = read_at<uint64_t>(data, entry + 16);
            // Formats outside that window are skipped. Example: offset 0 and mask 0b11 list the
            // modifier for formats 0 and 1 only.
            if (i < offset || i > uint64_t{offset} + 63) continue;
            if ((formats >> (i - offset)) & 1) std::fprintf(out, " %s", modifier_name(modifier));
        }
        std::fputc('\n', out);
    }
}

// Prints the id, then the name, flags, allowed values per kind, and the current value; a null
// description prints the id alone.
void dump_prop(FILE* out, const blob_source& blobs, const drmModePropertyRes* prop,
               uint32_t prop_id, uint64_t value) {
    std::fprintf(out, "\t%d", static_cast<int>(prop_id));
    if (prop == nullptr) {
        std::fputc('\n', out);
        return;
    }
    const int name_len = static_cast<int>(sizeof(prop->name));
    std::fprintf(out, " %.*s:\n", name_len, prop->name);

    std::fputs("\t\tflags:", out);
    if (prop->flags & DRM_MODE_PROP_PENDING) std::fputs(" pending", out);
    if (prop->flags & DRM_MODE_PROP_IMMUTABLE) std::fputs(" immutable", out);
    for (const property_kind& kind : property_kinds) {
        if (property_is(*prop, kind.type)) std::fputs(kind.word, out);
    }
    std::fputc('\n', out);

    // A count whose array is missing is treated as zero so the loops below never index a null
    // array.
    const int values = prop->values != nullptr ? prop->count_values : 0;
    const int enums = prop->enums != nullptr ? prop->count_enums : 0;
    const int blob_ids = prop->blob_ids != nullptr ? prop->count_blobs : 0;
    // Signed and unsigned ranges differ only in how their bounds are printed.
    if (property_is(*prop, DRM_MODE_PROP_SIGNED_RANGE)) {
        std::fputs("\t\tvalues:", out);
        for (int i = 0; i < values; ++i)
            std::fprintf(out, " %lld", static_cast<long long>(prop->values[i]));
        std::fputc('\n', out);
    }
    if (property_is(*prop, DRM_MODE_PROP_RANGE)) {
        std::fputs("\t\tvalues:", out);
        for (int i = 0; i < values; ++i)
            std::fprintf(out, " %llu", static_cast<unsigned long long>(prop->values[i]));
        std::fputc('\n', out);
    }
    if (property_is(*prop, DRM_MODE_PROP_ENUM)) {
        std::fputs("\t\tenums:", out);
        for (int i = 0; i < enums; ++i) {
            std::fprintf(out, " %.*s=%llu", name_len, prop->enums[i].name,
                         static_cast<unsigned long long>(prop->enums[i].value));
        }
        std::fputc('\n', out);
    }
    // Bitmask entries carry bit numbers, printed as masks: a value of 3 prints as 0x8.
    if (property_is(*prop, DRM_MODE_PROP_BITMASK)) {
        std::fputs("\t\tvalues:", out);
        for (int i = 0; i < enums; ++i) {
            // A bit number past 63 names no bit of the 64-bit value.
            const uint64_t bit = prop->enums[i].value;
            std::fprintf(out, " %.*s=0x%llx", name_len, prop->enums[i].name,
                         bit < 64 ? 1ull << bit : 0ull);
        }
        std::fputc('\n', out);
    }
    if (property_is(*prop, DRM_MODE_PROP_BLOB)) {
        std::fputs("\t\tblobs:\n", out);
        for (int i = 0; i < blob_ids; ++i) dump_blob(out, blobs, prop->blob_ids[i]);
        std::fputc('\n', out);
    }

    std::fputs("\t\tvalue:", out);
    // The current value of a blob property is a blob id, so its bytes are dumped; other kinds
    // print the number, signed only for signed ranges.
    if (property_is(*prop, DRM_MODE_PROP_BLOB)) {
        dump_blob(out, blobs, static_cast<uint32_t>(value));
    } else if (property_is(*prop, DRM_MODE_PROP_SIGNED_RANGE)) {
        std::fprintf(out, " %lld\n", static_cast<long long>(value));
    } else {
        std::fprintf(out, " %llu\n", static_cast<unsigned long long>(value));
    }

    // IN_FORMATS is first dumped as raw bytes above, then decoded here from the same blob id.
    if (std::strncmp(prop->name, "IN_FORMATS", sizeof(prop->name)) == 0) {
        decode_in_formats(out, blobs, static_cast<uint32_t>(value));
    }
}
