// A resource snapshot built by hand for the mode-setting tests: CRTCs, encoders, connectors
// and planes with the fields the tool reads; every object lives as long as the snapshot.
#pragma once

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "options.h"
#include "resources.h"

// Builds the display library's resource structures in memory so that mode-setting code can read
// them like a fetched snapshot. The constructor creates one CRTC per id and links resources and
// dev; each later add call appends an entry whose pointers lead into the snapshot's own storage.
// Every backing object sits in a std::list, whose elements never move when more are added, so
// pointers handed out earlier stay valid while the snapshot lives. Copying is deleted because a
// copy's pointers would still lead into the original.
class fake_snapshot {
  public:
    explicit fake_snapshot(std::vector<uint32_t> crtc_ids) : crtc_ids_(std::move(crtc_ids)) {
        res_.count_crtcs = static_cast<int>(crtc_ids_.size());
        // res_ borrows crtc_ids_'s buffer, which stays valid because crtc_ids_ is never changed
        // after this.
        res_.crtcs = crtc_ids_.data();
        resources.res = &res_;
        for (uint32_t id : crtc_ids_) {
            drmModeCrtc& crtc = crtcs_.emplace_back();
            crtc.crtc_id = id;
            crtc_entry& entry = resources.crtcs.emplace_back();
            entry.crtc = &crtc;
            // Each entry's mode points at its own CRTC's mode field, so a mode written through
            // either is seen by both.
            entry.mode = &crtc.mode;
        }
        dev.resources = &resources;
    }
    // resources is declared before res_ and so is destroyed after it; clearing res first leaves
    // resources no pointer to the already destroyed res_.
    ~fake_snapshot() { resources.res = nullptr; }
    fake_snapshot(const fake_snapshot&) = delete;
    fake_snapshot& operator=(const fake_snapshot&) = delete;

    void add_encoder(uint32_t id, uint32_t possible_crtcs, uint32_t crtc_id) {
        drmModeEncoder& encoder = encoders_.emplace_back();
        encoder.encoder_id = id;
        encoder.possible_crtcs = possible_crtcs;
        encoder.crtc_id = crtc_id;
        resources.encoders.push_back({&encoder});
    }

    void add_connector(uint32_t id, std::vector<uint32_t> encoders,
                       std::vector<drmModeModeInfo> modes = {}) {
        // The id and mode vectors live inside lists, so the data() pointers stored in the
        // connector survive later additions.
        auto& ids = id_lists_.emplace_back(std::move(encoders));
        auto& mode_list = mode_lists_.emplace_back(std::move(modes));
        drmModeConnector& con = connectors_.emplace_back();
        con.connector_id = id;
        con.count_encoders = static_cast<int>(ids.size());
        con.encoders = ids.data();
        con.count_modes = static_cast<int>(mode_list.size());
        con.modes = mode_list.data();
        connector_entry& entry = resources.connectors.emplace_back();
        entry.connector = &con;
        // Connector 20 is named "Virtual-20".
        entry.name = "Virtual-" + std::to_string(id);
    }

    // A plane; a plane id of 0 leaves an entry whose plane could not be fetched.
    void add_plane(uint32_t id, std::vector<uint32_t> formats, uint32_t possible_crtcs,
                   uint32_t crtc_id) {
        if (id == 0) {
            resources.planes.emplace_back();
            return;
        }
        auto& format_list = id_lists_.emplace_back(std::move(formats));
        drmModePlane& plane = planes_.emplace_back();
        plane.plane_id = id;
        plane.count_formats = static_cast<uint32_t>(format_list.size());
        plane.formats = format_list.data();
        plane.possible_crtcs = possible_crtcs;
        plane.crtc_id = crtc_id;
        resources.planes.emplace_back().plane = &plane;
    }

    // Properties, each a name with its id, on the entry's object (replacing what it had).
    struct property {
        uint32_t id;
        const char* name;
    };
    // Each call adds a fresh id list, value list and property infos without freeing older ones, so
    // pointers from an earlier call stay valid; names longer than the name field are cut short by
    // snprintf.
    void add_properties(object_properties* props, const std::vector<property>& properties) {
        auto& ids = id_lists_.emplace_back();
        props->props_info.clear();
        for (const property& p : properties) {
            ids.push_back(p.id);
            drmModePropertyRes& info = property_infos_.emplace_back();
            info.prop_id = p.id;
            std::snprintf(info.name, sizeof(info.name), "%s", p.name);
            props->props_info.push_back(&info);
        }
        // Every property value starts at 0.
        auto& values = values_.emplace_back(properties.size(), 0);
        drmModeObjectProperties& list = property_lists_.emplace_back();
        list.count_props = static_cast<uint32_t>(properties.size());
        list.props = ids.data();
        list.prop_values = values.data();
        props->props = &list;
    }
    void add_property(object_properties* props, uint32_t prop_id, const char* name) {
        add_properties(props, {{prop_id, name}});
    }

    // Only the name, size and refresh are set; all timing fields, flags and the type stay 0.
    static drmModeModeInfo mode(const char* name, uint16_t w, uint16_t h, uint32_t refresh) {
        drmModeModeInfo m{};
        std::snprintf(m.name, sizeof(m.name), "%s", name);
        m.hdisplay = w;
        m.vdisplay = h;
        m.vrefresh = refresh;
        return m;
    }

    kms_resources resources;
    kms_device dev;

  private:
    std::vector<uint32_t> crtc_ids_;
    drmModeRes res_{};
    std::list<drmModeCrtc> crtcs_;
    std::list<drmModeEncoder> encoders_;
    std::list<drmModeConnector> connectors_;
    std::list<drmModePlane> planes_;
    // Holds encoder id lists, plane format lists and property id lists alike.
    std::list<std::vector<uint32_t>> id_lists_;
    std::list<std::vector<drmModeModeInfo>> mode_lists_;
    std::list<std::vector<uint64_t>> values_;
    std::list<drmModeObjectProperties> property_lists_;
    std::list<drmModePropertyRes> property_infos_;
};

// Fills both the connector names as text and their ids; e.g. ({20, 21}, "640x480") gives cons "20"
// and "21", num_cons 2 and crtc_id UINT32_MAX unless one is passed.
inline pipe_request make_pipe(std::vector<uint32_t> con_ids, const char* mode,
                              unsigned vrefresh = 0, uint32_t crtc_id = UINT32_MAX) {
    pipe_request pipe;
    for (uint32_t id : con_ids) pipe.cons.push_back(std::to_string(id));
    pipe.con_ids = std::move(con_ids);
    pipe.num_cons = static_cast<unsigned>(pipe.con_ids.size());
    pipe.crtc_id = crtc_id;
    std::snprintf(pipe.mode_str, sizeof(pipe.mode_str), "%s", mode);
    pipe.vrefresh = vrefresh;
    return pipe;
}
