// Mode setting, flipping, gamma and cursors on a display of several CRTCs, one of them with a
// gamma table, checked call by call through the recording stand-in of the display library.
#include <drm_fourcc.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_drm.h"
#include "fake_snapshot.h"
#include "modeset.h"
#include "modeset_steps.h"

namespace {

using fake_drm::wait_outcome;
using lines = std::vector<std::string>;

const std::vector<fake_snapshot::property> gamma_crtc_properties = {
    {1, "DEGAMMA_LUT"}, {2, "CTM"}, {3, "GAMMA_LUT"}, {4, "MODE_ID"}, {5, "ACTIVE"}};
const std::vector<fake_snapshot::property> plain_crtc_properties = {{4, "MODE_ID"}, {5, "ACTIVE"}};
const std::vector<fake_snapshot::property> connector_properties = {{6, "CRTC_ID"}};
const std::vector<fake_snapshot::property> plane_properties = {
    {7, "FB_ID"},  {8, "CRTC_ID"}, {9, "SRC_X"},   {10, "SRC_Y"},  {11, "SRC_W"},
    {12, "SRC_H"}, {13, "CRTC_X"}, {14, "CRTC_Y"}, {15, "CRTC_W"}, {16, "CRTC_H"}};

// Standard input holding one key press, for the wait before the teardown.
class key_on_stdin {
  public:
    key_on_stdin() {
        int fds[2];
        if (pipe(fds) != 0 || write(fds[1], "\n", 1) != 1) ADD_FAILURE() << "no key pipe";
        saved_ = dup(STDIN_FILENO);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        close(fds[1]);
    }
    ~key_on_stdin() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
        std::clearerr(stdin);
    }
    key_on_stdin(const key_on_stdin&) = delete;
    key_on_stdin& operator=(const key_on_stdin&) = delete;

  private:
    int saved_ = -1;
};

struct run_result {
    int status;
    std::string out, err;
};

// A display of `crtcs` CRTCs from id 100 and as many connectors from id 20, each offering
// 1920x1080, 1280x720 and 640x480 at 60 Hz; only the first CRTC has a gamma table. Plane 40
// can show XR24 and C8 on the first two CRTCs.
class ModesetCalls : public testing::Test {
  protected:
    void build(size_t crtcs, fake_drm::script script = {}) {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < crtcs; ++i) ids.push_back(100 + i);
        display_ = std::make_unique<fake_snapshot>(ids);
        fake_snapshot& s = *display_;
        s.dev.fd = fake_drm::reset(std::move(script));
        s.add_encoder(10, (1u << crtcs) - 1, 0);
        for (uint32_t i = 0; i < crtcs; ++i) {
            s.add_connector(20 + i, {10},
                            {fake_snapshot::mode("1920x1080", 1920, 1080, 60),
                             fake_snapshot::mode("1280x720", 1280, 720, 60),
                             fake_snapshot::mode("640x480", 640, 480, 60)});
            s.add_properties(&s.resources.connectors[i].properties, connector_properties);
            s.add_properties(&s.resources.crtcs[i].properties,
                             i == 0 ? gamma_crtc_properties : plain_crtc_properties);
        }
        s.add_plane(40, {DRM_FORMAT_XRGB8888, DRM_FORMAT_C8}, 0b11, 0);
        s.add_properties(&s.resources.planes[0].properties, plane_properties);
        for (const auto* list :
             {&gamma_crtc_properties, &connector_properties, &plane_properties}) {
            for (const fake_snapshot::property& p : *list) fake_drm::name_property(p.id, p.name);
        }
    }

    // The requests of a command line, with their connectors resolved.
    void parse(std::vector<std::string> args) {
        args_ = std::move(args);
        args_.insert(args_.begin(), "kmsprobe");
        std::vector<char*> argv;
        for (std::string& a : args_) argv.push_back(a.data());
        ASSERT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), &options_),
                  parse_status::ok);
        for (pipe_request& pipe : options_.pipes) {
            ASSERT_EQ(resolve_pipe_connectors(display_->resources, &pipe), 0);
        }
    }

    // Carries the requests out up to the teardown after the key press.
    run_result run() {
        key_on_stdin key;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        kms_device* dev = &display_->dev;
        const int status = options_.use_atomic ? run_atomic_requests(dev, &options_)
                                               : run_legacy_requests(dev, &options_);
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        return {status, out, testing::internal::GetCapturedStderr()};
    }

    std::unique_ptr<fake_snapshot> display_;
    std::vector<std::string> args_;
    kms_options options_;
};

// ---- legacy --------------------------------------------------------------------------------

// One framebuffer as wide as all modes together and as tall as the tallest, in the first
// pipe's format; each CRTC scans out from where the previous mode ends, and gets its gamma.
TEST_F(ModesetCalls, LegacyPipesSideBySide) {
    const std::string ramp =
        "CrtcSetGamma crtc 101 size 256: [1] 0100,0100,0100 [15] 0f00,0f00,0f00 [255] "
        "ff00,ff00,ff00";
    const std::string palette = "[1] c000,c000,0000 [15] ff00,ff00,ff00 [255] 0000,0000,0000";
    const struct {
        std::vector<std::string> args;
        std::string out;
        lines calls;
    } cases[] = {
        {{"-s", "20@100:1920x1080", "-s", "21@101:1280x720"},
         "setting mode 1920x1080-60Hz@XR24 on connectors 20, crtc 100\n"
         "setting mode 1280x720-60Hz@XR24 on connectors 21, crtc 101\n",
         {"CreateDumb 3200x1080 bpp 32: handle 1", "AddFB2 1: 3200x1080 XR24 handle 1 flags 0",
          "SetCrtc 100 fb 1 at 0,0 connectors 20 mode 1920x1080", "DirtyFB 1 clips 0",
          "SetProperty 100 type cccccccc DEGAMMA_LUT=0", "SetProperty 100 type cccccccc CTM=0",
          "SetProperty 100 type cccccccc GAMMA_LUT=0",
          "SetCrtc 101 fb 1 at 1920,0 connectors 21 mode 1280x720", "DirtyFB 1 clips 0", ramp,
          "RmFB 1", "DestroyDumb 1"}},
        // The shorter mode first: the height is the tallest, the format the first pipe's.
        {{"-s", "21@101:1280x720@C8", "-s", "20@100:1920x1080"},
         "setting mode 1280x720-60Hz@C8 on connectors 21, crtc 101\n"
         "setting mode 1920x1080-60Hz@XR24 on connectors 20, crtc 100\n",
         {"CreateDumb 3200x1080 bpp 8: handle 1", "AddFB2 1: 3200x1080 C8   handle 1 flags 0",
          "SetCrtc 101 fb 1 at 0,0 connectors 21 mode 1280x720", "DirtyFB 1 clips 0",
          "CrtcSetGamma crtc 101 size 256: " + palette,
          "SetCrtc 100 fb 1 at 1280,0 connectors 20 mode 1920x1080", "DirtyFB 1 clips 0",
          "SetProperty 100 type cccccccc DEGAMMA_LUT=0", "SetProperty 100 type cccccccc CTM=0",
          "SetProperty 100 type cccccccc GAMMA_LUT=0", "RmFB 1", "DestroyDumb 1"}},
        // The C8 palette goes to a gamma table in a blob that the property set holds.
        {{"-s", "20@100:1920x1080@C8", "-s", "21@101:640x480"},
         "setting mode 1920x1080-60Hz@C8 on connectors 20, crtc 100\n"
         "setting mode 640x480-60Hz@XR24 on connectors 21, crtc 101\n",
         {"CreateDumb 2560x1080 bpp 8: handle 1", "AddFB2 1: 2560x1080 C8   handle 1 flags 0",
          "SetCrtc 100 fb 1 at 0,0 connectors 20 mode 1920x1080", "DirtyFB 1 clips 0",
          "CreatePropertyBlob 1: 2048 bytes lut " + palette,
          "SetProperty 100 type cccccccc DEGAMMA_LUT=0", "SetProperty 100 type cccccccc CTM=0",
          "SetProperty 100 type cccccccc GAMMA_LUT=1", "DestroyPropertyBlob 1",
          "SetCrtc 101 fb 1 at 1920,0 connectors 21 mode 640x480", "DirtyFB 1 clips 0", ramp,
          "RmFB 1", "DestroyDumb 1"}},
    };
    for (const auto& c : cases) {
        build(2);
        parse(c.args);
        const run_result r = run();
        EXPECT_EQ(r.status, 0) << c.args[1];
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(fake_drm::log(), c.calls) << c.args[1];
    }
}

// Every wait of the flip loop gets the full 3 seconds again, also after one ran out.
TEST_F(ModesetCalls, LegacyFlipLoopWaitsAfreshEachTime) {
    build(2, {0, 0, {wait_outcome::timeout, wait_outcome::flip_done, wait_outcome::timeout}});
    parse({"-v", "-s", "20@100:1920x1080", "-s", "21@101:1280x720"});
    const run_result r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "select timed out or error (ret 0)\n"
              "select timed out or error (ret 0)\n");
    EXPECT_EQ(fake_drm::log({"AddFB2", "PageFlip", "select", "HandleEvent", "RmFB"}),
              (lines{"AddFB2 1: 3200x1080 XR24 handle 1 flags 0",
                     "AddFB2 2: 3200x1080 XR24 handle 2 flags 0", "PageFlip crtc 100 fb 2 flags 1",
                     "PageFlip crtc 101 fb 2 flags 1", "select time-out 3.000000",
                     "select time-out 3.000000", "HandleEvent version 4",
                     "PageFlip crtc 100 fb 1 flags 1", "PageFlip crtc 101 fb 1 flags 1",
                     "select time-out 3.000000", "select time-out 3.000000", "RmFB 2", "RmFB 1"}));
}

// ---- atomic --------------------------------------------------------------------------------

const std::vector<std::string> atomic_args = {
    "-a", "-s", "20@100:1920x1080", "-s", "21@101:1280x720", "-P", "40@100:640x480@C8"};

const std::string mode_properties =
    "20 CRTC_ID=100, 100 MODE_ID=1, 100 ACTIVE=1, 21 CRTC_ID=101, 101 MODE_ID=2, 101 ACTIVE=1";
const std::string gamma_properties = "100 DEGAMMA_LUT=0, 100 CTM=0, 100 GAMMA_LUT=3";
// The 640x480 plane centred on 1920x1080, showing framebuffer `fb`.
std::string plane_at_centre(int fb) {
    return "40 FB_ID=" + std::to_string(fb) +
           ", 40 CRTC_ID=100, 40 SRC_X=0, 40 SRC_Y=0, 40 SRC_W=41943040, 40 SRC_H=31457280, "
           "40 CRTC_X=640, 40 CRTC_Y=300, 40 CRTC_W=640, 40 CRTC_H=480";
}

// The mode and gamma blobs go into the first commit and are destroyed once it is done; the
// clearing commit switches every pipe and plane off.
TEST_F(ModesetCalls, AtomicBlobsLiveUntilTheirCommit) {
    build(2);
    parse(atomic_args);
    const run_result r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "setting mode 1920x1080-60Hz on connectors 20, crtc 100\n"
              "setting mode 1280x720-60Hz on connectors 21, crtc 101\n");
    EXPECT_EQ(r.err, "testing 640x480@C8 on plane 40, crtc 100\n");
    EXPECT_EQ(
        fake_drm::log(),
        (lines{"CreatePropertyBlob 1: 68 bytes mode 1920x1080",
               "CreatePropertyBlob 2: 68 bytes mode 1280x720",
               "CreatePropertyBlob 3: 2048 bytes lut [1] c000,c000,0000 [15] "
               "ff00,ff00,ff00 [255] 0000,0000,0000",
               "CreateDumb 640x480 bpp 8: handle 1", "AddFB2 1: 640x480 C8   handle 1 flags 0",
               "AtomicCommit flags 0x400: " + mode_properties + ", " + gamma_properties + ", " +
                   plane_at_centre(1),
               "DestroyPropertyBlob 1", "DestroyPropertyBlob 2", "DestroyPropertyBlob 3",
               "AtomicCommit flags 0x400: 20 CRTC_ID=0, 100 MODE_ID=0, 100 ACTIVE=0, "
               "21 CRTC_ID=0, 101 MODE_ID=0, 101 ACTIVE=0, 40 FB_ID=0, 40 CRTC_ID=0, "
               "40 SRC_X=0, 40 SRC_Y=0, 40 SRC_W=0, 40 SRC_H=0, 40 CRTC_X=0, 40 CRTC_Y=0, "
               "40 CRTC_W=0, 40 CRTC_H=0",
               "RmFB 1", "DestroyDumb 1"}));
}

// Each flip commits the plane alone with its other buffer; gamma was set once, before.
TEST_F(ModesetCalls, AtomicFlipsAlternateBuffersWithoutGamma) {
    build(2, {0, 4, {}});
    std::vector<std::string> args = atomic_args;
    args.push_back("-v");
    parse(args);
    const run_result r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "testing 640x480@C8 on plane 40, crtc 100\nAtomic Commit failed [2]\n");
    EXPECT_EQ(fake_drm::log({"AtomicCommit", "CreatePropertyBlob", "DestroyPropertyBlob", "RmFB"}),
              (lines{"CreatePropertyBlob 1: 68 bytes mode 1920x1080",
                     "CreatePropertyBlob 2: 68 bytes mode 1280x720",
                     "CreatePropertyBlob 3: 2048 bytes lut [1] c000,c000,0000 [15] "
                     "ff00,ff00,ff00 [255] 0000,0000,0000",
                     "AtomicCommit flags 0x400: " + mode_properties + ", " + gamma_properties +
                         ", " + plane_at_centre(1),
                     "DestroyPropertyBlob 1", "DestroyPropertyBlob 2", "DestroyPropertyBlob 3",
                     "AtomicCommit flags 0x400: " + plane_at_centre(2),
                     "AtomicCommit flags 0x400: " + plane_at_centre(1),
                     "AtomicCommit flags 0x400: " + plane_at_centre(2) + " (fails)", "RmFB 2",
                     "RmFB 1"}));
}

// A failed commit and a request that cannot be allocated are told apart; each ends the tool
// with status 1 once the framebuffers are removed.
TEST_F(ModesetCalls, AtomicFailuresOfCommitAndAllocation) {
    const std::string failed_request = "failed to allocate atomic request\n";
    const struct {
        const char* what;
        bool flip;
        fake_drm::script script;
        std::string err;  // after the plane's test line
        size_t commits;
        lines removed;
    } cases[] = {
        {"first request", false, {1, 0, {}}, failed_request, 0, {}},
        {"first commit", false, {0, 1, {}}, "Atomic Commit failed [1]\n", 1, {"RmFB 1"}},
        {"request for the clearing", false, {2, 0, {}}, failed_request, 1, {"RmFB 1"}},
        {"clearing commit", false, {0, 2, {}}, "Atomic Commit failed\n", 2, {"RmFB 1"}},
        {"request for the second flip", true, {3, 0, {}}, failed_request, 2, {"RmFB 2", "RmFB 1"}},
        {"second flip commit",
         true,
         {0, 3, {}},
         "Atomic Commit failed [2]\n",
         3,
         {"RmFB 1", "RmFB 2"}},
    };
    for (const auto& c : cases) {
        build(2, c.script);
        std::vector<std::string> args = atomic_args;
        if (c.flip) args.push_back("-v");
        parse(args);
        const run_result r = run();
        EXPECT_EQ(r.status, 1) << c.what;
        const std::string testing_line =
            c.commits == 0 ? "" : "testing 640x480@C8 on plane 40, crtc 100\n";
        EXPECT_EQ(r.err, testing_line + c.err) << c.what;
        EXPECT_EQ(fake_drm::log({"AtomicCommit"}).size(), c.commits) << c.what;
        EXPECT_EQ(fake_drm::log({"RmFB"}), c.removed) << c.what;
    }
}

// The table holds 8 cursors: the pipes past it are named and the other eight animate.
TEST_F(ModesetCalls, PipesPastTheEighthGetNoCursorAndTheRestAnimate) {
    build(10);
    std::vector<std::string> args = {"-C"};
    for (int i = 0; i < 10; ++i) {
        args.push_back("-s");
        args.push_back(std::to_string(20 + i) + "@" + std::to_string(100 + i) + ":640x480");
    }
    parse(args);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    set_mode(&display_->dev, &options_);
    set_cursors(&display_->dev, &options_);
    // Step 0 sets every cursor in the table once; wait for that (or give up after 10 s).
    for (int i = 0; i < 2000 && fake_drm::log({"SetCursor"}).size() < 8; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    clear_cursors(&display_->dev);
    clear_mode(&display_->dev);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "failed to init cursor for CRTC[108]\n"
              "failed to init cursor for CRTC[109]\n");
    EXPECT_NE(out.find("\nstarting cursorcursor stopped"), std::string::npos) << out;

    std::set<int> crtcs;
    for (const std::string& call : fake_drm::log({"SetCursor", "MoveCursor"})) {
        crtcs.insert(std::stoi(call.substr(call.find("crtc ") + 5)));
    }
    EXPECT_EQ(crtcs, (std::set<int>{100, 101, 102, 103, 104, 105, 106, 107}));
}

}  // namespace
