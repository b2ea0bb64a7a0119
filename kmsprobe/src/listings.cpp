/*
 * Prints the device's encoders, connectors, CRTCs, planes and framebuffers as tab-separated
 * tables, each under a title and a column header and followed by a blank line. Entries whose
 * libdrm object is null are skipped. Modes and properties are printed through dump_mode and
 * dump_prop, with property blobs fetched through the device's blob source.
 */
#include "listings.h"

#include "dump.h"
#include "names.h"

namespace {

void print_title(FILE* out, const char* title, const char* header) {
    std::fprintf(out, "%s\n%s\n", title, header);
}

// Pairs each property id and value with its description by position. When props_info is shorter
// than count_props, the remaining properties print as bare ids because dump_prop receives a null
// description. props must be non-null.
void print_properties(FILE* out, const kms_device& dev, const object_properties& properties) {
    const drmModeObjectProperties* props = properties.props;
    for (uint32_t i = 0; i < props->count_props; ++i) {
        const drmModePropertyRes* info =
            i < properties.props_info.size() ? properties.props_info[i] : nullptr;
        dump_prop(out, dev.blobs, info, props->props[i], props->prop_values[i]);
    }
}

// Used for CRTCs and planes; connectors without properties print no properties section at all.
void print_properties_or_none(FILE* out, const kms_device& dev,
                              const object_properties& properties) {
    if (properties.props == nullptr) {
        std::fputs("  no properties found\n", out);
        return;
    }
    std::fputs("  props:\n", out);
    print_properties(out, dev, properties);
}

}  // namespace

void list_encoders(FILE* out, const kms_device& dev) {
    print_title(out, "Encoders:", "id\tcrtc\ttype\tpossible crtcs\tpossible clones\t");
    for (const encoder_entry& entry : dev.resources->encoders) {
        const drmModeEncoder* encoder = entry.encoder;
        if (encoder == nullptr) continue;
        // Type names not found go through name_or_placeholder, and both masks print as 8-digit
        // hex.
        std::fprintf(out, "%d\t%d\t%s\t0x%08x\t0x%08x\n", encoder->encoder_id, encoder->crtc_id,
                     name_or_placeholder(util_lookup_encoder_type_name(encoder->encoder_type)),
                     encoder->possible_crtcs, encoder->possible_clones);
    }
    std::fputc('\n', out);
}

void list_connectors(FILE* out, const kms_device& dev) {
    print_title(out, "Connectors:", "id\tencoder\tstatus\t\tname\t\tsize (mm)\tmodes\tencoders");
    for (const connector_entry& entry : dev.resources->connectors) {
        const drmModeConnector* connector = entry.connector;
        if (connector == nullptr) continue;
        std::fprintf(
            out, "%d\t%d\t%s\t%-15s\t%dx%d\t\t%d\t", connector->connector_id, connector->encoder_id,
            name_or_placeholder(util_lookup_connector_status_name(connector->connection)),
            entry.name.c_str(), connector->mmWidth, connector->mmHeight, connector->count_modes);
        // Encoder ids are joined with ", " ("31, 32"); a null encoder array prints none even when
        // the count is positive.
        for (int j = 0; connector->encoders != nullptr && j < connector->count_encoders; ++j) {
            std::fprintf(out, "%s%d", j > 0 ? ", " : "", connector->encoders[j]);
        }
        std::fputc('\n', out);

        // Modes are listed only when the count is positive and the array exists.
        if (connector->count_modes > 0 && connector->modes != nullptr) {
            std::fputs("  modes:\n", out);
            std::fputs("\tname refresh (Hz) hdisp hss hse htot vdisp vss vse vtot)\n", out);
            for (int j = 0; j < connector->count_modes; ++j) dump_mode(out, connector->modes[j]);
        }
        if (entry.properties.props != nullptr) {
            std::fputs("  props:\n", out);
            print_properties(out, dev, entry.properties);
        }
    }
    std::fputc('\n', out);
}

void list_crtcs(FILE* out, const kms_device& dev) {
    print_title(out, "CRTCs:", "id\tfb\tpos\tsize");
    for (const crtc_entry& entry : dev.resources->crtcs) {
        const drmModeCrtc* crtc = entry.crtc;
        if (crtc == nullptr) continue;
        std::fprintf(out, "%d\t%d\t(%d,%d)\t(%dx%d)\n", crtc->crtc_id, crtc->buffer_id, crtc->x,
                     crtc->y, crtc->width, crtc->height);
        // The mode kept in the entry takes precedence over the mode reported inside the CRTC.
        dump_mode(out, entry.mode != nullptr ? *entry.mode : crtc->mode);
        print_properties_or_none(out, dev, entry.properties);
    }
    std::fputc('\n', out);
}

void list_planes(FILE* out, const kms_device& dev) {
    print_title(out, "Planes:", "id\tcrtc\tfb\tCRTC x,y\tx,y\tgamma size\tpossible crtcs");
    for (const plane_entry& entry : dev.resources->planes) {
        const drmModePlane* plane = entry.plane;
        if (plane == nullptr) continue;
        std::fprintf(out, "%d\t%d\t%d\t%d,%d\t\t%d,%d\t%-8d\t0x%08x\n", plane->plane_id,
                     plane->crtc_id, plane->fb_id, plane->crtc_x, plane->crtc_y, plane->x, plane->y,
                     plane->gamma_size, plane->possible_crtcs);
        // Each fourcc is printed lowest byte first through print_fourcc.
        if (plane->count_formats > 0 && plane->formats != nullptr) {
            std::fputs("  formats:", out);
            for (uint32_t j = 0; j < plane->count_formats; ++j)
                print_fourcc(out, plane->formats[j]);
            std::fputc('\n', out);
        }
        print_properties_or_none(out, dev, entry.properties);
    }
    std::fputc('\n', out);
}

void list_framebuffers(FILE* out, const kms_device& dev) {
    print_title(out, "Frame buffers:", "id\tsize\tpitch");
    for (const fb_entry& entry : dev.resources->fbs) {
        const drmModeFB* fb = entry.fb;
        if (fb == nullptr) continue;
        // Framebuffer fields are printed as unsigned numbers.
        std::fprintf(out, "%u\t(%ux%u)\t%u\n", fb->fb_id, fb->width, fb->height, fb->pitch);
    }
    std::fputc('\n', out);
}
