/*
 * Prints each listing of a hand-built snapshot into a memory stream and compares the text exactly,
 * so spacing, tabs, padding and blank lines are all part of what is checked. The fixture wires
 * plain structures to resources and dev in SetUp, and print runs one listing against dev.
 */
#include "listings.h"

#include <drm_fourcc.h>
#include <gtest/gtest.h>

#include <cstring>

#include "fake_blobs.h"
#include "memfile.h"

namespace {

// A snapshot built by hand: one CRTC, two encoders, two connectors (one with a mode and a
// property), one empty connector entry, one plane and one framebuffer.
class ListingsTest : public testing::Test {
  protected:
    void SetUp() override {
        mode.hdisplay = 1920;
        mode.vdisplay = 1080;
        mode.vrefresh = 60;
        mode.type = DRM_MODE_TYPE_PREFERRED;
        std::strcpy(mode.name, "1920x1080");

        // Fields in order are id, type, CRTC, possible CRTCs and possible clones; type 42 on the
        // second encoder is expected to print as "(unknown)".
        encoders[0] = {35, DRM_MODE_ENCODER_VIRTUAL, 33, 0x1, 0x0};
        encoders[1] = {36, 42, 0, 0x3, 0x1};
        resources.encoders = {{&encoders[0]}, {&encoders[1]}};

        connectors[0].connector_id = 37;
        connectors[0].encoder_id = 35;
        connectors[0].connector_type = DRM_MODE_CONNECTOR_VIRTUAL;
        connectors[0].connector_type_id = 1;
        connectors[0].connection = DRM_MODE_CONNECTED;
        connectors[0].count_modes = 1;
        connectors[0].modes = &mode;
        connectors[0].count_encoders = 2;
        connectors[0].encoders = connector_encoders;
        connectors[1].connector_id = 38;
        connectors[1].connector_type = DRM_MODE_CONNECTOR_HDMIA;
        connectors[1].connector_type_id = 1;
        connectors[1].connection = DRM_MODE_DISCONNECTED;

        dpms.prop_id = 2;
        std::strcpy(dpms.name, "DPMS");
        dpms.flags = DRM_MODE_PROP_ENUM;
        dpms_enum.value = 0;
        std::strcpy(dpms_enum.name, "On");
        dpms.count_enums = 1;
        dpms.enums = &dpms_enum;
        connector_props.count_props = 1;
        connector_props.props = &dpms.prop_id;
        connector_props.prop_values = &dpms_value;

        // Entry 1 stays empty with no connector, and the expected listing prints nothing for it.
        resources.connectors.resize(3);
        resources.connectors[0].connector = &connectors[0];
        resources.connectors[0].name = "Virtual-1";
        resources.connectors[0].properties.props = &connector_props;
        // Only connector 37 carries properties; its single DPMS enum with value 0 prints as "On=0"
        // and "value: 0".
        resources.connectors[0].properties.props_info = {&dpms};
        resources.connectors[2].connector = &connectors[1];
        resources.connectors[2].name = "HDMI-A-1";

        crtc.crtc_id = 33;
        crtc.buffer_id = 50;
        crtc.width = 1920;
        crtc.height = 1080;
        crtc.mode = mode;
        // No CRTC properties are given, so the listing ends with "no properties found".
        resources.crtcs = {{&crtc, {}, &crtc.mode}};

        plane.plane_id = 31;
        plane.crtc_id = 33;
        plane.fb_id = 50;
        plane.possible_crtcs = 1;
        plane.count_formats = 2;
        plane.formats = plane_formats;
        resources.planes.resize(1);
        resources.planes[0].plane = &plane;
        // The plane's property list is empty, so "props:" is followed by nothing.
        resources.planes[0].properties.props = &plane_props;

        fb.fb_id = 50;
        fb.width = 1920;
        fb.height = 1080;
        fb.pitch = 7680;
        resources.fbs = {{&fb}};

        dev.resources = &resources;
        dev.blobs = blobs.source();
    }

    // Each listing writes to a FILE*; memfile collects that output so the result can be compared
    // as a string.
    std::string print(void (*listing)(FILE*, const kms_device&)) {
        memfile out;
        listing(out.get(), dev);
        return out.str();
    }

    drmModeModeInfo mode{};
    drmModeEncoder encoders[2]{};
    drmModeConnector connectors[2]{};
    uint32_t connector_encoders[2] = {35, 36};
    drmModePropertyRes dpms{};
    drm_mode_property_enum dpms_enum{};
    uint64_t dpms_value = 0;
    drmModeObjectProperties connector_props{};
    drmModeCrtc crtc{};
    drmModePlane plane{};
    uint32_t plane_formats[2] = {DRM_FORMAT_XRGB8888, DRM_FORMAT_ARGB8888};
    drmModeObjectProperties plane_props{};
    drmModeFB fb{};
    fake_blobs blobs;
    kms_resources resources;
    kms_device dev;
};

// Shared by the connector and CRTC listings; the sync and total fields print 0 because SetUp sets
// only the size, refresh, name and preferred type.
const char mode_line[] = "  1920x1080 60 1920 0 0 0 1080 0 0 0 0 flags: ; type: preferred\n";

TEST_F(ListingsTest, Encoders) {
    EXPECT_EQ(print(list_encoders),
              "Encoders:\nid\tcrtc\ttype\tpossible crtcs\tpossible clones\t\n"
              "35\t33\tVirtual\t0x00000001\t0x00000000\n"
              "36\t0\t(unknown)\t0x00000003\t0x00000001\n\n");
}

// Connector names are padded to 15 characters, and the size prints 0x0 because the millimetre
// fields are left at 0; the disconnected connector has no encoders, so its last column is empty.
TEST_F(ListingsTest, ConnectorsWithModesAndProperties) {
    EXPECT_EQ(
        print(list_connectors),
        std::string("Connectors:\nid\tencoder\tstatus\t\tname\t\tsize (mm)\tmodes\tencoders\n"
                    "37\t35\tconnected\tVirtual-1      \t0x0\t\t1\t35, 36\n"
                    "  modes:\n\tname refresh (Hz) hdisp hss hse htot vdisp vss vse vtot)\n") +
            mode_line +
            "  props:\n\t2 DPMS:\n\t\tflags: enum\n\t\tenums: On=0\n\t\tvalue: 0\n"
            "38\t0\tdisconnected\tHDMI-A-1       \t0x0\t\t0\t\n\n");
}

TEST_F(ListingsTest, CrtcsPlanesAndFramebuffers) {
    EXPECT_EQ(print(list_crtcs),
              std::string("CRTCs:\nid\tfb\tpos\tsize\n33\t50\t(0,0)\t(1920x1080)\n") + mode_line +
                  "  no properties found\n\n");
    // The formats print as their short names, XR24 and AR24, in the plane's order.
    EXPECT_EQ(print(list_planes),
              "Planes:\nid\tcrtc\tfb\tCRTC x,y\tx,y\tgamma size\tpossible crtcs\n"
              "31\t33\t50\t0,0\t\t0,0\t0       \t0x00000001\n"
              "  formats: XR24 AR24\n  props:\n\n");
    EXPECT_EQ(print(list_framebuffers),
              "Frame buffers:\nid\tsize\tpitch\n50\t(1920x1080)\t7680\n\n");
}

}  // namespace
