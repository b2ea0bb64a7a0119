/*
 * Builds a 256-entry colour table for a CRTC and applies it: gamma_table chooses the C8 palette or
 * an identity ramp, and set_gamma hands the palette to the CRTC's GAMMA_LUT in a blob, or falls
 * back to the legacy per-channel gamma call when GAMMA_LUT could not be set. A blob made for an
 * atomic request is added to the request's blob list instead of being destroyed here.
 */
#include "gamma.h"

#include <drm_fourcc.h>
#include <xf86drmMode.h>

#include <cerrno>
#include <cstring>

#include "crtc_choice.h"
#include "property_set.h"

bool gamma_table(uint32_t fourcc, util_color_lut (&lut)[gamma_size]) {
    std::memset(lut, 0, sizeof(lut));
    if (fourcc == DRM_FORMAT_C8) {
        util_smpte_c8_gamma(gamma_size, lut);
        return true;
    }
    for (unsigned i = 0; i < gamma_size; ++i) {
        // The index is shifted into the high byte: index 1 gives 256 and index 255 gives 65280
        // (0xFF00).
        const auto level = static_cast<uint16_t>(i << 8);
        lut[i].red = lut[i].green = lut[i].blue = level;
    }
    return false;
}

void set_gamma(kms_device* dev, uint32_t crtc_id, uint32_t fourcc, FILE* err) {
    util_color_lut lut[gamma_size];
    const bool palette = gamma_table(fourcc, lut);

    // The palette travels in a blob, made only for a CRTC that can take it.
    const crtc_entry* crtc = find_crtc(*dev->resources, crtc_id);
    uint32_t blob_id = 0;
    // Only a C8 palette for a CRTC listing GAMMA_LUT gets a blob; otherwise blob_id stays 0 and
    // GAMMA_LUT is set to 0 below. A failed blob creation ends the call before any property
    // changes.
    if (palette && crtc != nullptr && find_property_id(crtc->properties, "GAMMA_LUT") != 0 &&
        drmModeCreatePropertyBlob(dev->fd, lut, sizeof(lut), &blob_id) < 0) {
        std::fprintf(err, "failed to set gamma: %s\n", std::strerror(errno));
        return;
    }
    set_object_property(dev, crtc_id, "DEGAMMA_LUT", 0, true, err);
    set_object_property(dev, crtc_id, "CTM", 0, true, err);
    const bool has_gamma_lut = set_object_property(dev, crtc_id, "GAMMA_LUT", blob_id, true, err);
    // A property set at once holds its own reference; an atomic request needs the blob until
    // it is committed.
    if (blob_id != 0) {
        if (dev->request != nullptr) {
            dev->request_blobs.push_back(blob_id);
        } else {
            drmModeDestroyPropertyBlob(dev->fd, blob_id);
        }
    }
    if (has_gamma_lut) return;

    // Reached when setting GAMMA_LUT did not succeed; the legacy call takes separate red, green
    // and blue arrays, so the table is split by channel.
    uint16_t red[gamma_size], green[gamma_size], blue[gamma_size];
    for (unsigned i = 0; i < gamma_size; ++i) {
        red[i] = lut[i].red;
        green[i] = lut[i].green;
        blue[i] = lut[i].blue;
    }
    const int ret = drmModeCrtcSetGamma(dev->fd, crtc_id, gamma_size, red, green, blue);
    if (ret < 0) std::fprintf(err, "failed to set gamma: %s\n", std::strerror(errno));
}
