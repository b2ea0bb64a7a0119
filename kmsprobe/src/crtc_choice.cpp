/*
 * Looks up the snapshot's connectors, encoders and CRTCs by id with linear scans, and chooses a
 * CRTC for a pipe. The choice intersects the bitmasks of CRTCs that the connectors' encoders can
 * drive. pipe_find_crtc_and_mode checks that the pipe's mode exists on every connector, takes the
 * CRTC from the request or from the choice, and records the mode on the CRTC entry, where the
 * plane code later reads it.
 */
#include "crtc_choice.h"

#include <cerrno>
#include <cstring>

crtc_entry* find_crtc(kms_resources& resources, uint32_t id) {
    for (crtc_entry& entry : resources.crtcs) {
        // Entries whose object was not fetched hold null and are skipped.
        if (entry.crtc != nullptr && entry.crtc->crtc_id == id) return &entry;
    }
    return nullptr;
}

const connector_entry* find_connector(const kms_resources& resources, uint32_t id) {
    for (const connector_entry& entry : resources.connectors) {
        if (entry.connector != nullptr && entry.connector->connector_id == id) return &entry;
    }
    return nullptr;
}

const drmModeEncoder* find_encoder(const kms_resources& resources, uint32_t id) {
    for (const encoder_entry& entry : resources.encoders) {
        if (entry.encoder != nullptr && entry.encoder->encoder_id == id) return entry.encoder;
    }
    return nullptr;
}

int crtc_index(const kms_resources& resources, uint32_t id) {
    if (resources.res == nullptr) return -1;
    // The scan stops at 32 entries because possible-CRTC masks have 32 bits, so a CRTC at index 32
    // or beyond is never found.
    for (int i = 0; i < resources.res->count_crtcs && i < 32; ++i) {
        if (resources.res->crtcs[i] == id) return i;
    }
    return -1;
}

int choose_crtc_index(const kms_resources& resources, const pipe_request& pipe) {
    // All ones, so the first connector's mask is taken whole. A connector that is missing from the
    // snapshot contributes 0, which makes the result -1.
    uint32_t possible = ~0u;
    uint32_t active = 0;
    for (uint32_t con_id : pipe.con_ids) {
        const connector_entry* con = find_connector(resources, con_id);
        uint32_t con_possible = 0;
        for (int i = 0; con != nullptr && i < con->connector->count_encoders; ++i) {
            const drmModeEncoder* encoder = find_encoder(resources, con->connector->encoders[i]);
            if (encoder == nullptr) continue;
            con_possible |= encoder->possible_crtcs;
            // A CRTC the snapshot does not know drives nothing we could use.
            const int driven = crtc_index(resources, encoder->crtc_id);
            if (encoder->crtc_id != 0 && driven >= 0) active |= 1u << driven;
        }
        possible &= con_possible;
    }
    if (pipe.con_ids.empty() || possible == 0) return -1;
    // Say possible is 0b0110. If active is 0b0100, the CRTC already driven wins, giving index 2.
    // If active is 0b0001, there is no overlap, so the lowest possible index, 1, is chosen.
    const uint32_t preferred = (possible & active) != 0 ? possible & active : possible;
    return __builtin_ctz(preferred);
}

int pipe_find_crtc_and_mode(kms_device* dev, pipe_request* pipe, FILE* err) {
    kms_resources& resources = *dev->resources;
    pipe->mode = nullptr;
    pipe->crtc = nullptr;
    drmModeModeInfo* mode = nullptr;
    for (size_t i = 0; i < pipe->con_ids.size(); ++i) {
        const connector_entry* con = find_connector(resources, pipe->con_ids[i]);
        // Each connector must have the mode on its own. Only the match on the last connector is
        // stored in the pipe.
        mode = nullptr;
        for (int m = 0; con != nullptr && m < con->connector->count_modes; ++m) {
            drmModeModeInfo& candidate = con->connector->modes[m];
            if (std::strcmp(candidate.name, pipe->mode_str) != 0) continue;
            // A vrefresh of 0 accepts the first mode with a matching name, whatever its refresh
            // rate.
            if (pipe->vrefresh != 0 && candidate.vrefresh != pipe->vrefresh) continue;
            mode = &candidate;
            break;
        }
        if (mode == nullptr) {
            std::fprintf(err, "failed to find mode \"%s\" for connector %s\n", pipe->mode_str,
                         pipe->cons[i].c_str());
            return -EINVAL;
        }
    }

    crtc_entry* crtc = nullptr;
    // UINT32_MAX means that no CRTC was named, so one is chosen from the connectors.
    if (pipe->crtc_id != UINT32_MAX) {
        crtc = find_crtc(resources, pipe->crtc_id);
    } else {
        const int index = choose_crtc_index(resources, *pipe);
        // The choice is an index into the card's CRTC list, and here it is applied to the
        // snapshot's crtcs vector at the same position.
        if (index >= 0 && static_cast<size_t>(index) < resources.crtcs.size() &&
            resources.crtcs[static_cast<size_t>(index)].crtc != nullptr)
            crtc = &resources.crtcs[static_cast<size_t>(index)];
    }
    // mode is still null when the pipe has no connectors.
    if (crtc == nullptr || mode == nullptr) {
        std::fprintf(err, "failed to find CRTC for pipe\n");
        return -EINVAL;
    }
    pipe->mode = mode;
    pipe->crtc = crtc;
    crtc->mode = mode;
    return 0;
}
