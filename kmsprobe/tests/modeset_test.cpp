/*
 * Unit tests for the mode-setting helpers: CRTC and mode choice, plane choice and placement,
 * cursor stepping, gamma tables, page flipping and its event loop, property setting, the atomic
 * mode set, buffer alternation and the dumb-buffer check. Device state comes from a fake_snapshot,
 * which builds resources, connectors, encoders, planes and property lists in memory. Call tables
 * such as g_cursor_ops and g_page_flip_hooks are swapped for lambdas that record each call, and
 * restored in TearDown. Messages are caught through a memfile or by redirecting the standard
 * streams, and dev.fd = -1 makes the calls that reach the kernel fail with "Bad file descriptor",
 * so every message is predictable.
 */
#include "modeset.h"

#include <drm_fourcc.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "crtc_choice.h"
#include "cursor.h"
#include "fake_snapshot.h"
#include "gamma.h"
#include "memfile.h"
#include "modeset_steps.h"
#include "page_flip.h"
#include "plane_geometry.h"
#include "property_set.h"

namespace {

// Standard output and standard error of `run`, in the order they were written.
std::string merged_output(const std::function<void()>& run) {
    // Flush first so output still buffered from earlier goes to the real standard output and not
    // into the capture.
    std::fflush(stdout);
    FILE* file = std::tmpfile();
    // Keep copies of both descriptors so the originals can be put back after `run`.
    const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
    // Both streams point at the same temporary file, so their writes land in the order they
    // happen; standard output is flushed again after `run` because it is buffered.
    dup2(fileno(file), STDOUT_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    run();
    // Without this flush, text that `run` printed through stdio could still be buffered and would
    // appear on the restored standard output instead of in the file.
    std::fflush(stdout);
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    close(saved_out);
    close(saved_err);
    std::string text;
    // The file offset is at the end after writing; rewind to read it from the start.
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

// ---- CRTC and mode -------------------------------------------------------------------------

TEST(CrtcChoice, PossibleAndActiveCrtcs) {
    // `possible` is each encoder's bitmask of CRTC indices, and `driving` is the CRTC id that
    // encoder drives now (0 for none). Example: "intersection over connectors" masks 0b011 & 0b110
    // = 0b010, so index 1; "an active CRTC first" picks 102, the third CRTC, index 2, ahead of the
    // lower possible ones; CRTC 999 is not among 100..102 and so falls back to the lowest possible
    // bit of 0b110, index 1.
    const struct {
        const char* what;
        std::vector<uint32_t> possible, driving;  // per encoder; connector i has encoder i
        std::vector<uint32_t> connectors;         // indices of the pipe's connectors
        int expected;
    } cases[] = {
        {"lowest possible", {0b110}, {0}, {0}, 1},
        {"an active CRTC first", {0b111}, {102}, {0}, 2},
        {"active but not possible", {0b011}, {102}, {0}, 0},
        {"intersection over connectors", {0b011, 0b110}, {0, 0}, {0, 1}, 1},
        {"active of any connector", {0b111, 0b111}, {0, 101}, {0, 1}, 1},
        {"no common CRTC", {0b001, 0b010}, {0, 0}, {0, 1}, -1},
        {"no possible CRTC", {0}, {0}, {0}, -1},
        {"driven CRTC outside the snapshot counts as none", {0b110}, {999}, {0}, 1},
    };
    for (const auto& c : cases) {
        // A fresh snapshot each time, with CRTC ids 100, 101 and 102 at indices 0, 1 and 2.
        fake_snapshot s({100, 101, 102});
        std::vector<uint32_t> con_ids;
        for (size_t i = 0; i < c.possible.size(); ++i) {
            // Encoder i gets id 10 + i and connector i gets id 20 + i, listing only that encoder.
            s.add_encoder(static_cast<uint32_t>(10 + i), c.possible[i], c.driving[i]);
            s.add_connector(static_cast<uint32_t>(20 + i), {static_cast<uint32_t>(10 + i)});
        }
        for (uint32_t index : c.connectors) con_ids.push_back(20 + index);
        EXPECT_EQ(choose_crtc_index(s.resources, make_pipe(con_ids, "m")), c.expected) << c.what;
    }
}

// Connector 20 has two 1920x1080 modes, at 50 Hz and 60 Hz; connector 21 has only the 60 Hz one.
// Both go through encoder 10, which may use either CRTC and now drives 101.
TEST(CrtcChoice, ModeByNameAndRefreshOnEveryConnector) {
    fake_snapshot s({100, 101});
    s.add_encoder(10, 0b11, 101);
    s.add_connector(20, {10},
                    {fake_snapshot::mode("1920x1080", 1920, 1080, 50),
                     fake_snapshot::mode("1920x1080", 1920, 1080, 60)});
    s.add_connector(21, {10}, {fake_snapshot::mode("1920x1080", 1920, 1080, 60)});

    // No refresh given: the first mode with the name wins, so 50 Hz, and the CRTC the encoder
    // drives, 101, is chosen.
    pipe_request any_rate = make_pipe({20}, "1920x1080");
    memfile err;
    ASSERT_EQ(pipe_find_crtc_and_mode(&s.dev, &any_rate, err.get()), 0);
    EXPECT_EQ(any_rate.mode->vrefresh, 50u);
    EXPECT_EQ(any_rate.crtc->crtc->crtc_id, 101u);
    // The chosen CRTC now centres planes on the new mode.
    EXPECT_EQ(s.resources.crtcs[1].mode, any_rate.mode);

    // The refresh is 60 and CRTC 100 is asked for. Every connector must have a matching mode, and
    // the pointer kept is the one from the last connector checked.
    pipe_request sixty = make_pipe({20, 21}, "1920x1080", 60, 100);
    ASSERT_EQ(pipe_find_crtc_and_mode(&s.dev, &sixty, err.get()), 0);
    EXPECT_EQ(sixty.mode, &s.resources.connectors[1].connector->modes[0]);  // the last one's
    EXPECT_EQ(sixty.crtc->crtc->crtc_id, 100u);
    EXPECT_EQ(err.str(), "");

    const struct {
        pipe_request pipe;
        const char* message;
    } failures[] = {
        {make_pipe({20}, "1920x1080", 30), "failed to find mode \"1920x1080\" for connector 20\n"},
        {make_pipe({20, 21}, "1280x720"), "failed to find mode \"1280x720\" for connector 20\n"},
        {make_pipe({20, 99}, "1920x1080"), "failed to find mode \"1920x1080\" for connector 99\n"},
        {make_pipe({20}, "1920x1080", 0, 555), "failed to find CRTC for pipe\n"},
    };
    for (const auto& f : failures) {
        pipe_request pipe = f.pipe;
        // Preset a valid pointer so each case shows that a failed lookup leaves `mode` null and
        // not pointing at a stale mode.
        pipe.mode = &s.resources.connectors[0].connector->modes[0];  // forgotten on entry
        memfile out;
        // Each failure, whether a missing mode, an unknown connector or a CRTC id that is not in
        // the snapshot (555), returns -EINVAL with one line naming the first problem.
        EXPECT_EQ(pipe_find_crtc_and_mode(&s.dev, &pipe, out.get()), -EINVAL);
        EXPECT_EQ(out.str(), f.message);
        EXPECT_EQ(pipe.mode, nullptr);
    }
}

// ---- plane choice --------------------------------------------------------------------------

TEST(PlaneChoice, IdFormatCrtcAndUse) {
    // Each plane gets its id, the formats it lists, a bitmask of the CRTC indices it may use and
    // the CRTC id it is on (0 for none).
    fake_snapshot s({100, 101});
    s.add_plane(0, {}, 0, 0);  // not fetched
    s.add_plane(30, {DRM_FORMAT_XRGB8888}, 0b01, 0);
    s.add_plane(31, {DRM_FORMAT_ARGB8888}, 0b11, 0);
    s.add_plane(32, {DRM_FORMAT_ARGB8888, DRM_FORMAT_XRGB8888}, 0b10, 100);
    s.add_plane(33, {DRM_FORMAT_XRGB8888}, 0b11, 101);
    s.add_plane(34, {DRM_FORMAT_XRGB8888}, 0b11, 0);
    const struct {
        const char* what;
        uint32_t plane_id, fourcc;
        uint32_t expected;  // 0: none
    } cases[] = {
        {"any plane: the first that fits, already on this CRTC", 0, DRM_FORMAT_XRGB8888, 33},
        {"any plane of a format only one lists", 0, DRM_FORMAT_ARGB8888, 31},
        {"the plane asked for", 34, DRM_FORMAT_XRGB8888, 34},
        {"the plane asked for does not list the format", 31, DRM_FORMAT_XRGB8888, 0},
        {"the plane asked for cannot be on the CRTC", 30, DRM_FORMAT_XRGB8888, 0},
        {"the plane asked for is on another CRTC", 32, DRM_FORMAT_XRGB8888, 0},
        {"no plane lists the format", 0, DRM_FORMAT_RGB565, 0},
        {"no such plane", 99, DRM_FORMAT_XRGB8888, 0},
    };
    for (const auto& c : cases) {
        plane_request p;
        p.plane_id = c.plane_id;
        p.crtc_id = 101;
        p.fourcc = c.fourcc;
        // Index 1 is CRTC 101, matching p.crtc_id. For the XRGB8888 case, plane 30 is excluded by
        // mask 0b01, 31 lacks the format and 32 is on CRTC 100, so 33 is the first fit ahead of
        // 34.
        const drmModePlane* plane = choose_plane(s.resources, p, 1);
        EXPECT_EQ(plane != nullptr ? plane->plane_id : 0u, c.expected) << c.what;
    }
}

// ---- plane placement -----------------------------------------------------------------------

TEST(PlanePlacement, ScaledCentredAndGiven) {
    // The display is 1920x1080 throughout. Unless a position is given, the plane is centred:
    // 640x480 at scale 1 goes to ((1920-640)/2, (1080-480)/2) = (640, 300), and at 0.5 it becomes
    // 320x240 at (800, 420). src_w and src_h stay the unscaled size in 16.16 fixed point.
    const struct {
        uint32_t w, h;
        double scale;
        bool has_position;
        int32_t x, y;
        plane_placement expected;
    } cases[] = {
        {640, 480, 1.0, false, 0, 0, {640, 300, 640, 480, 640u << 16, 480u << 16}},
        {640, 480, 0.5, false, 0, 0, {800, 420, 320, 240, 640u << 16, 480u << 16}},
        {640, 480, 1.0, true, -10, 20, {-10, 20, 640, 480, 640u << 16, 480u << 16}},
        // Larger than the display: centred to the left and above, never wrapping.
        {4000, 3000, 1.0, false, 0, 0, {-1040, -960, 4000, 3000, 4000u << 16, 3000u << 16}},
        {3, 3, 1.0, false, 0, 0, {958, 538, 3, 3, 3u << 16, 3u << 16}},  // halves towards zero
        {65535, 1, 2.0, false, 0, 0, {-64575, 539, 131070, 2, 65535u << 16, 1u << 16}},
    };
    // The case width tags each failure message so the failing row can be told apart.
    for (const auto& c : cases) {
        plane_request p;
        p.w = c.w;
        p.h = c.h;
        p.scale = c.scale;
        p.has_position = c.has_position;
        p.x = c.x;
        p.y = c.y;
        plane_placement at{};
        ASSERT_TRUE(place_plane(p, 1920, 1080, &at)) << c.w << "x" << c.h;
        EXPECT_EQ(at.x, c.expected.x) << c.w;
        EXPECT_EQ(at.y, c.expected.y) << c.w;
        EXPECT_EQ(at.w, c.expected.w) << c.w;
        EXPECT_EQ(at.h, c.expected.h) << c.w;
        EXPECT_EQ(at.src_w, c.expected.src_w) << c.w;
        EXPECT_EQ(at.src_h, c.expected.src_h) << c.w;
    }
}

// Refused cases: a source side above 65535, even when scaling would shrink it (10x4294967295 at
// 0.001); a scaled size that grows too large (60000 x 40000); or a huge scale. The message shows
// the scale in short form, such as 1, 0.001, 40000 and 1e+300.
TEST(PlanePlacement, SizesThatDoNotFitAreRefused) {
    const struct {
        uint32_t w, h;
        double scale;
        const char* message;
    } cases[] = {
        {65536, 10, 1.0, "plane size 65536x10 at scale 1 is out of range\n"},
        {10, 4294967295u, 0.001, "plane size 10x4294967295 at scale 0.001 is out of range\n"},
        {60000, 10, 40000.0, "plane size 60000x10 at scale 40000 is out of range\n"},
        {10, 10, 1e300, "plane size 10x10 at scale 1e+300 is out of range\n"},
    };
    for (const auto& c : cases) {
        plane_request p;
        p.w = c.w;
        p.h = c.h;
        p.scale = c.scale;
        plane_placement at{};
        memfile err;
        // Each refusal returns false, writes one line to the given stream and leaves nothing else
        // to check.
        EXPECT_FALSE(place_plane(p, 1920, 1080, &at, err.get()));
        EXPECT_EQ(err.str(), c.message);
    }
}

// ---- cursor --------------------------------------------------------------------------------

struct cursor_call {
    // One recorded cursor call: a set call with its buffer handle (0 hides the cursor), or a move
    // call with its coordinates.
    bool move;
    uint32_t handle;
    int x, y;
};
// Shared with the capture-free lambdas in CursorTest; it is cleared in SetUp and between the
// phases of a test.
std::vector<cursor_call> cursor_calls;

class CursorTest : public testing::Test {
  protected:
    // Swap in recording stubs for the set and move calls, and reset the cursor table so each test
    // starts with no cursors.
    void SetUp() override {
        saved_ = g_cursor_ops;
        g_cursor_ops = {[](int, uint32_t, uint32_t handle, uint32_t, uint32_t) {
                            cursor_calls.push_back({false, handle, 0, 0});
                            return 0;
                        },
                        [](int, uint32_t, int x, int y) {
                            cursor_calls.push_back({true, 0, x, y});
                            return 0;
                        }};
        cursor_calls.clear();
        cursor_reset();
    }
    // Reset before putting the real call table back, so no cursor state left by a test outlives
    // it.
    void TearDown() override {
        cursor_reset();
        g_cursor_ops = saved_;
    }
    cursor_ops saved_{};
};

TEST_F(CursorTest, StepThreeTogglesOnEveryRun) {
    // The arguments are fd -1, handle 5, CRTC id 1, a 1024x768 display and a 64x64 cursor.
    ASSERT_EQ(cursor_init(-1, 5, 1, 1024, 768, 64, 64), 0);
    // Steps 0, 1 and 2 run 1, 101 and 11 times; step 3 (set, repeat 100, argument 0) follows.
    for (int i = 0; i < 1 + 101 + 11; ++i) cursor_run_step();
    cursor_calls.clear();
    unsigned periods = 0;
    // Each run of step 3 makes one set call, alternating hidden (handle 0) and shown (handle 5),
    // starting with hidden.
    for (int i = 0; i < 101; ++i) periods += cursor_run_step();
    EXPECT_EQ(periods, 101u);
    ASSERT_EQ(cursor_calls.size(), 101u);
    for (size_t i = 0; i < cursor_calls.size(); ++i) {
        EXPECT_FALSE(cursor_calls[i].move);
        EXPECT_EQ(cursor_calls[i].handle, i % 2 == 0 ? 0u : 5u) << i;
    }
    // Then step 4 (move by 10).
    cursor_calls.clear();
    EXPECT_EQ(cursor_run_step(), 1u);
    ASSERT_FALSE(cursor_calls.empty());
    EXPECT_TRUE(cursor_calls.back().move);
}

TEST_F(CursorTest, MovesBounceAtTheEdges) {
    // The display is 100x50; the cursor starts at half its own 64x64 size, (32, 32).
    ASSERT_EQ(cursor_init(-1, 5, 1, 100, 50, 64, 64), 0);
    size_t count = 0;
    // `c` is a copy of the table entry; the moves below change only this copy, while the stubs
    // still record the calls.
    cursor c = cursor_table(&count)[0];
    EXPECT_EQ(c.x, 32);
    EXPECT_EQ(c.y, 32);
    // A move step with repeat 1 and argument 0 that moves by 10 on both axes.
    const cursor_step step{cursor_action::move, 1, 0, 10};

    // Disabled: the buffer is shown before every move.
    move_cursor(&c, step);
    ASSERT_EQ(cursor_calls.size(), 2u);
    EXPECT_EQ(cursor_calls[0].handle, 5u);
    EXPECT_EQ(cursor_calls[1].x, 42);
    EXPECT_EQ(cursor_calls[1].y, 42);

    move_cursor(&c, step);  // y 52 > 50: back to 49, going up
    EXPECT_EQ(c.y, 49);
    EXPECT_EQ(c.dy, -1);
    // x goes 52, 62, 72, 82, 92, then 102, past the 100 width, so it is pulled back to 99 and
    // turned around; y goes 49 down to -1, which is clamped to 0 and turned downwards.
    for (int i = 0; i < 5; ++i) move_cursor(&c, step);  // x reaches 102, y -1 on the fifth
    EXPECT_EQ(c.x, 99);
    EXPECT_EQ(c.dx, -1);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.dy, 1);
    EXPECT_EQ(cursor_calls.back().x, 99);
    EXPECT_EQ(cursor_calls.back().y, 0);
}

TEST_F(CursorTest, AtMostEightCursors) {
    // Eight cursors fill the table; their CRTC ids run from 100 to 107.
    for (uint32_t i = 0; i < cursor_max; ++i) {
        EXPECT_EQ(cursor_init(-1, 5, 100 + i, 1024, 768, 64, 64), 0);
    }
    // A ninth is refused with -ENOSPC and the table is left as it was.
    EXPECT_EQ(cursor_init(-1, 5, 200, 1024, 768, 64, 64), -ENOSPC);
    size_t count = 0;
    const cursor* table = cursor_table(&count);
    EXPECT_EQ(count, cursor_max);
    EXPECT_EQ(table[cursor_max - 1].crtc_id, 107u);
    cursor_run_step();  // step 0 sets every cursor once
    EXPECT_EQ(cursor_calls.size(), cursor_max);
}

// ---- gamma ---------------------------------------------------------------------------------

TEST(Gamma, IdentityRampOrC8Palette) {
    // For formats other than C8 the table is an identity ramp scaled to 16 bits: entry i holds i *
    // 256 in each channel, so 255 maps to 0xFF00.
    util_color_lut lut[gamma_size];
    EXPECT_FALSE(gamma_table(DRM_FORMAT_XRGB8888, lut));
    for (unsigned i : {0u, 1u, 128u, 255u}) {
        EXPECT_EQ(lut[i].red, i * 256) << i;
        EXPECT_EQ(lut[i].green, i * 256) << i;
        EXPECT_EQ(lut[i].blue, i * 256) << i;
    }
    // For C8 it returns true and fills a palette instead; every entry from 22 on is zero,
    // including the reserved field.
    EXPECT_TRUE(gamma_table(DRM_FORMAT_C8, lut));
    EXPECT_EQ(lut[1].red, 0xC000);  // top yellow
    EXPECT_EQ(lut[1].blue, 0);
    EXPECT_EQ(lut[15].green, 0xFF00);  // super white
    for (unsigned i = 22; i < gamma_size; ++i) {
        ASSERT_EQ(lut[i].red | lut[i].green | lut[i].blue | lut[i].reserved, 0) << i;
    }
}

// The optional colour properties go into the request being built, with the messages of any
// property assignment; a CRTC without GAMMA_LUT gets the table through the legacy call.
TEST(Gamma, OptionalPropertiesThenTheLegacyCall) {
    // The legacy call runs on fd -1, so it always fails with this line when it is reached.
    const std::string legacy_failed = "failed to set gamma: Bad file descriptor\n";
    const std::vector<fake_snapshot::property> all = {
        {1, "DEGAMMA_LUT"}, {2, "CTM"}, {3, "GAMMA_LUT"}, {4, "ACTIVE"}};
    const struct {
        const char* what;
        uint32_t crtc, fourcc;
        std::vector<fake_snapshot::property> properties;  // none: no property list at all
        int added;
        std::string message;
    } cases[] = {
        {"all three", 100, DRM_FORMAT_XRGB8888, all, 3, ""},
        {"no GAMMA_LUT",
         100,
         DRM_FORMAT_XRGB8888,
         {{1, "DEGAMMA_LUT"}, {2, "CTM"}},
         2,
         legacy_failed},
        {"no colour properties", 100, DRM_FORMAT_XRGB8888, {{4, "ACTIVE"}}, 0, legacy_failed},
        {"no properties",
         100,
         DRM_FORMAT_XRGB8888,
         {},
         0,
         "CRTC 100 has no properties\nCRTC 100 has no properties\nCRTC 100 has no properties\n" +
             legacy_failed},
        {"CRTC not in the snapshot", 999, DRM_FORMAT_XRGB8888, all, 0,
         "Object 999 not found, can't set property\nObject 999 not found, can't set property\n"
         "Object 999 not found, can't set property\n" +
             legacy_failed},
        {"C8 palette blob refused", 100, DRM_FORMAT_C8, all, 0, legacy_failed},
    };
    // `added` is the number of properties put into the request, read from the atomic request's
    // cursor. With all three present, no legacy call follows and nothing is printed; for a CRTC
    // missing from the snapshot or with no property list, each of the three lookups prints a line
    // before the legacy call.
    for (const auto& c : cases) {
        fake_snapshot s({100});
        // An empty list means no property list is attached at all, which differs from a list
        // without colour properties.
        if (!c.properties.empty()) s.add_properties(&s.resources.crtcs[0].properties, c.properties);
        s.dev.fd = -1;
        s.dev.request = drmModeAtomicAlloc();
        ASSERT_NE(s.dev.request, nullptr);
        memfile err;
        set_gamma(&s.dev, c.crtc, c.fourcc, err.get());
        EXPECT_EQ(drmModeAtomicGetCursor(s.dev.request), c.added) << c.what;
        EXPECT_EQ(err.str(), c.message) << c.what;
        drmModeAtomicFree(s.dev.request);
    }
}

// ---- page flipping -------------------------------------------------------------------------

struct flip_call {
    // One recorded flip: the CRTC and the framebuffer asked for.
    uint32_t crtc, fb;
};
std::vector<flip_call> flip_calls;
timeval fake_now{};
// Nonzero makes the stub flip fail with this value in errno.
int flip_result = 0;

class FlipTest : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = g_page_flip_hooks;
        // The hooks are the flip call, the clock, which returns fake_now, and the stream that
        // messages go to.
        g_page_flip_hooks = {[](int, uint32_t crtc, uint32_t fb, uint32_t, void*) {
                                 flip_calls.push_back({crtc, fb});
                                 if (flip_result != 0) errno = flip_result;
                                 return flip_result == 0 ? 0 : -1;
                             },
                             [](timeval* tv) { *tv = fake_now; }, err_.get()};
        flip_calls.clear();
        flip_result = 0;
        fake_now = {1000, 0};
        // The pipe drives CRTC 7 through the entry, alternates framebuffers 10 and 20, shows 20
        // now and is flipping.
        crtc_.crtc_id = 7;
        entry_.crtc = &crtc_;
        pipe_.crtc = &entry_;
        pipe_.fb_id[0] = 10;
        pipe_.fb_id[1] = 20;
        pipe_.current_fb_id = 20;
        pipe_.flipping = true;
    }
    void TearDown() override { g_page_flip_hooks = saved_; }

    page_flip_hooks saved_{};
    memfile err_;
    drmModeCrtc crtc_{};
    crtc_entry entry_;
    pipe_request pipe_;
};

TEST_F(FlipTest, AlternatesAndReportsEverySixtySwaps) {
    start_frame_window(&pipe_);
    for (int i = 1; i <= 120; ++i) {
        // Swap i happens at 1000 s + i * 20 ms, so 60 swaps take 1.2 s and the handler reports 60
        // / 1.2 = 50.00 Hz at swaps 60 and 120.
        fake_now = {1000 + i / 50, (i % 50) * 20000};  // 50 swaps a second
        page_flip_handler(-1, 0, 0, 0, &pipe_);
        if (i == 59) {
            EXPECT_EQ(err_.str(), "");
        }
    }
    ASSERT_EQ(flip_calls.size(), 120u);
    for (size_t i = 0; i < flip_calls.size(); ++i) {
        EXPECT_EQ(flip_calls[i].crtc, 7u);
        // Since 20 is shown at the start, the first flip asks for 10 and the two then alternate.
        EXPECT_EQ(flip_calls[i].fb, i % 2 == 0 ? 10u : 20u) << i;
    }
    EXPECT_EQ(err_.str(), "freq: 50.00Hz\nfreq: 50.00Hz\n");
    // After each report the swap count is reset and the window restarts at the time of that swap,
    // here 1002 s for swap 120.
    EXPECT_EQ(pipe_.swap_count, 0u);
    EXPECT_EQ(pipe_.start.tv_sec, 1002);
}

TEST_F(FlipTest, FailedReflipIsReportedAndStopsThePipe) {
    start_frame_window(&pipe_);
    flip_result = EBUSY;
    page_flip_handler(-1, 0, 0, 0, &pipe_);
    // A failed flip is reported with strerror of the errno the stub set.
    EXPECT_EQ(err_.str(), "failed to page flip: Device or resource busy\n");
    // The pipe stops flipping; it keeps the framebuffer it showed and does not count the swap.
    EXPECT_FALSE(pipe_.flipping);
    EXPECT_EQ(pipe_.current_fb_id, 20u);
    EXPECT_EQ(pipe_.swap_count, 0u);
}

TEST(FlipLoop, EndsOnInputOrOnASelectError) {
    kms_options options;
    // One flipping pipe is enough for the loop to wait on events.
    options.pipes.emplace_back().flipping = true;
    int events[2], input[2];
    ASSERT_EQ(pipe(events), 0);
    ASSERT_EQ(pipe(input), 0);
    const int saved_stdin = dup(STDIN_FILENO);
    // Standard input is replaced by the read end of a pipe, so the test controls when a key is
    // present.
    ASSERT_EQ(dup2(input[0], STDIN_FILENO), STDIN_FILENO);

    // A key on standard input ends the loop quietly.
    ASSERT_EQ(write(input[1], "\n", 1), 1);
    testing::internal::CaptureStderr();
    flip_event_loop(events[0], options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A descriptor select cannot wait on ends it with a message instead of spinning.
    char key = 0;
    // Take the key back out so standard input is not readable in the next phases.
    ASSERT_EQ(read(STDIN_FILENO, &key, 1), 1);
    // Duplicate to a high number and close it, giving a descriptor number that is surely not open,
    // so select fails with EBADF.
    const int closed = fcntl(events[0], F_DUPFD, 900);
    ASSERT_GE(closed, 900);
    close(closed);
    testing::internal::CaptureStderr();
    flip_event_loop(closed, options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "select timed out or error (ret -1)\n"
              "page flip test stopped: Bad file descriptor\n");

    // An interrupted wait is reported and waited out again, until the key.
    struct sigaction quiet {
    }, saved_action{};
    // An empty handler installed without SA_RESTART makes the blocked select return -1 with EINTR
    // instead of ending the process.
    quiet.sa_handler = [](int) {};
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &saved_action), 0);  // no SA_RESTART
    const pthread_t loop_thread = pthread_self();
    // Signals until the report reaches the captured standard error (or for 10 s at most).
    testing::internal::CaptureStderr();
    // The helper signals the loop's thread every 5 ms until the captured standard error is
    // non-empty (at most 2000 times, 10 s), then sends the key that ends the loop.
    std::thread poke([&] {
        struct stat captured {};
        for (int i = 0; i < 2000 && (fstat(STDERR_FILENO, &captured) != 0 || captured.st_size == 0);
             ++i) {
            pthread_kill(loop_thread, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(write(input[1], "\n", 1), 1);
    });
    flip_event_loop(events[0], options);
    poke.join();
    const std::string interrupted = testing::internal::GetCapturedStderr();
    sigaction(SIGUSR1, &saved_action, nullptr);
    ASSERT_FALSE(interrupted.empty());
    const std::string line = "select timed out or error (ret -1)\n";
    // Every line must be the same select message: an interruption is reported but, unlike EBADF,
    // it never adds the "stopped" line.
    for (size_t at = 0; at < interrupted.size(); at += line.size()) {
        ASSERT_EQ(interrupted.substr(at, line.size()), line) << interrupted;
    }

    // Restore standard input and close all five descriptors so later tests see the original
    // streams.
    dup2(saved_stdin, STDIN_FILENO);
    for (int fd : {saved_stdin, events[0], events[1], input[0], input[1]}) close(fd);
}

// ---- properties ----------------------------------------------------------------------------

TEST(SetProperty, LookUpOrderMessagesAndTarget) {
    // Connector 20 has a DPMS property with id 78 and CRTC 100 has ACTIVE with id 77; connector 21
    // has no property list at all.
    fake_snapshot s({100});
    s.add_encoder(10, 1, 0);
    s.add_connector(20, {10});
    s.add_connector(21, {10});
    s.add_property(&s.resources.crtcs[0].properties, 77, "ACTIVE");
    s.add_property(&s.resources.connectors[0].properties, 78, "DPMS");
    s.dev.fd = -1;

    // `result` is the value set_property returns and `type` is the object type it records. The
    // type stays 0 when the object is missing or has no property list, and is filled in once a
    // list is found. An optional property that is missing is silent. With no request, the value
    // goes through a direct call on fd -1, which fails with the message shown yet still returns 1.
    const struct {
        uint32_t obj;
        const char* name;
        bool optional;
        int result;
        uint32_t type;
        const char* message;
    } cases[] = {
        {999, "DPMS", false, 0, 0, "Object 999 not found, can't set property\n"},
        {21, "DPMS", false, 0, 0, "CONNECTOR 21 has no properties\n"},
        {20, "ACTIVE", false, 0, DRM_MODE_OBJECT_CONNECTOR,
         "CONNECTOR 20 has no ACTIVE property\n"},
        {100, "GAMMA_LUT", true, 0, DRM_MODE_OBJECT_CRTC, ""},
        {100, "ACTIVE", false, 1, DRM_MODE_OBJECT_CRTC,
         "failed to set CRTC 100 property ACTIVE to 3: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        property_request p;
        p.obj_id = c.obj;
        std::snprintf(p.name, sizeof(p.name), "%s", c.name);
        p.value = 3;
        p.optional = c.optional;
        memfile err;
        EXPECT_EQ(set_property(&s.dev, &p, err.get()), c.result) << c.obj << " " << c.name;
        EXPECT_EQ(p.obj_type, c.type) << c.obj << " " << c.name;
        EXPECT_EQ(err.str(), c.message);
    }

    // With a request being built the property goes into it.
    s.dev.request = drmModeAtomicAlloc();
    ASSERT_NE(s.dev.request, nullptr);
    property_request p;
    p.obj_id = 20;
    std::snprintf(p.name, sizeof(p.name), "DPMS");
    memfile err;
    // The id found, 78, is written back into the request structure, and the request holds one
    // property afterwards.
    EXPECT_EQ(set_property(&s.dev, &p, err.get()), 1);
    EXPECT_EQ(p.prop_id, 78u);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(drmModeAtomicGetCursor(s.dev.request), 1);
    drmModeAtomicFree(s.dev.request);
}

// ---- buffers of the atomic flip loop and the dumb-buffer check ----------------------------

// Every pipe is looked up before the first mode goes into the request.
TEST(AtomicModeSet, EveryPipeIsLookedUpFirst) {
    // Connector 21 has no modes, so looking it up fails while connector 20 succeeds.
    fake_snapshot s({100});
    s.add_encoder(10, 1, 0);
    s.add_connector(20, {10}, {fake_snapshot::mode("m", 640, 480, 60)});
    s.add_connector(21, {10});
    s.add_property(&s.resources.connectors[0].properties, 1, "CRTC_ID");
    s.dev.fd = -1;
    s.dev.request = drmModeAtomicAlloc();
    ASSERT_NE(s.dev.request, nullptr);
    kms_options options;
    options.pipes = {make_pipe({20}, "m"), make_pipe({21}, "m")};
    // The output proves the order: the failed lookup for pipe 21 is printed before the "setting
    // mode" line for pipe 20, and then the commit on fd -1 fails. Merging both streams keeps
    // standard output and standard error lines in the order they were written.
    EXPECT_EQ(merged_output([&] { atomic_set_mode(&s.dev, &options); }),
              "failed to find mode \"m\" for connector 21\n"
              "setting mode m-60Hz on connectors 20, crtc 100\n"
              "failed to set mode: Bad file descriptor\n");
    // Only connector 20's CRTC_ID made it into the request; the failed pipe added nothing.
    EXPECT_EQ(drmModeAtomicGetCursor(s.dev.request), 1);  // the connector's CRTC_ID
    drmModeAtomicFree(s.dev.request);
}

// The first plane's gamma is set before its CRTC is looked up.
TEST(AtomicPlanes, GammaOfTheFirstPlaneBeforeItsCrtc) {
    fake_snapshot s({100});
    s.dev.fd = -1;
    s.dev.request = drmModeAtomicAlloc();
    ASSERT_NE(s.dev.request, nullptr);
    kms_options options;
    plane_request& p = options.planes.emplace_back();
    p.plane_id = 40;
    // CRTC 999 is not in the snapshot, so both the gamma step and the CRTC lookup fail.
    p.crtc_id = 999;
    p.w = p.h = 64;
    p.fourcc = DRM_FORMAT_XRGB8888;
    testing::internal::CaptureStderr();
    EXPECT_EQ(atomic_set_planes(&s.dev, &options, false), -1);
    // The three property lookups and the legacy gamma call come first, then the lookup of the CRTC
    // itself fails and the call returns -1.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Object 999 not found, can't set property\n"
              "Object 999 not found, can't set property\n"
              "Object 999 not found, can't set property\n"
              "failed to set gamma: Bad file descriptor\n"
              "CRTC 999 not found\n");
    drmModeAtomicFree(s.dev.request);
}

TEST(AtomicBuffers, EachFramebufferStaysWithItsBuffer) {
    plane_request p;
    std::vector<uint32_t> shown;
    uint32_t next_id = 1;
    // Distinct addresses that the test only compares, standing for two buffers.
    auto* const first = reinterpret_cast<buffer_object*>(0x1000);
    auto* const second = reinterpret_cast<buffer_object*>(0x2000);
    for (int i = 0; i < 5; ++i) {
        // A true result means the plane needs a new buffer; the test then plays the caller and
        // assigns the next id and buffer. This happens for the first two calls only, after which
        // the existing pair is swapped.
        if (plane_show_other_buffer(&p)) {
            p.bo = next_id == 1 ? first : second;
            p.fb_id = next_id++;
        }
        shown.push_back(p.fb_id);
        EXPECT_EQ(p.bo, p.fb_id == 1 ? first : second);
    }
    // After five shows the pattern is 1, 2, 1, 2, 1; the buffer before the current one, id 2, is
    // kept as old along with its buffer.
    EXPECT_EQ(shown, (std::vector<uint32_t>{1, 2, 1, 2, 1}));
    EXPECT_EQ(p.old_fb_id, 2u);
    EXPECT_EQ(p.old_bo, second);
}

TEST(DumbBuffers, ADeviceWithoutThemIsReported) {
    // /dev/null opens but is not a DRM device, so the dumb-buffer check fails and is reported.
    const int fd = open("/dev/null", O_RDWR);
    ASSERT_GE(fd, 0);
    memfile err;
    EXPECT_FALSE(check_dumb_buffers(fd, err.get()));
    EXPECT_EQ(err.str(), "driver doesn't support the dumb buffer API\n");
    close(fd);
}

}  // namespace
