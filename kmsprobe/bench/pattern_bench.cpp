// Painting speed of every pattern into a 3840x2160 image, one format per family, beside
// memset of the same buffer timed in the same loop (the memory bandwidth limit, measured under
// the same load). Prints each painter's share of it.
#include <benchmark/benchmark.h>
#include <drm_fourcc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "buffer_layout.h"
#include "formats.h"
#include "pattern_fill.h"

namespace {

// This frame size is shared by buffer allocation and painting.
constexpr unsigned width = 3840, height = 2160;

// `bytes` holds all planes in one block, and `stride` is the byte pitch passed to the painter.
// `planes` holds the start of each plane inside `bytes`, and entries past the plane count stay
// null.
struct image {
    std::vector<uint8_t> bytes;
    unsigned stride = 0;
    void* planes[3] = {};
};

// One buffer per format, laid out as a dumb buffer would be and touched once so page faults
// stay out of the measurement.
image& image_for(uint32_t format) {
    // Each image is built once per format and kept for the whole run, so every pattern and
    // repetition paints the same memory, already zeroed.
    static std::map<uint32_t, std::unique_ptr<image>> images;
    std::unique_ptr<image>& slot = images[format];
    if (!slot) {
        slot = std::make_unique<image>();
        buffer_geometry geometry{};
        bo_geometry(format, height, &geometry);
        // The row pitch comes from the geometry's bits per pixel: at 32 bits a row is 3840 * 32 /
        // 8 = 15360 bytes. buffer_height, not height, sizes the block so extra plane rows fit.
        slot->stride = width * geometry.bits_per_pixel / 8;
        slot->bytes.assign(size_t{slot->stride} * geometry.buffer_height, 0);
        uint32_t offsets[4] = {}, pitches[4] = {};
        // The layout call returns how many planes the format has and each plane's byte offset
        // within the block.
        const unsigned planes = bo_plane_layout(format, height, slot->stride, offsets, pitches);
        for (unsigned i = 0; i < planes; ++i) slot->planes[i] = slot->bytes.data() + offsets[i];
    }
    return *slot;
}

struct bench_format {
    const char* name;
    uint32_t format;
};
const bench_format formats[] = {
    {"C8", DRM_FORMAT_C8},         {"YUYV", DRM_FORMAT_YUYV},          {"NV12", DRM_FORMAT_NV12},
    {"YU12", DRM_FORMAT_YUV420},   {"RG16", DRM_FORMAT_RGB565},        {"RG24", DRM_FORMAT_RGB888},
    {"XR24", DRM_FORMAT_XRGB8888}, {"XR4H", DRM_FORMAT_XRGB16161616F},
};
// Indexed by the pattern number given to util_fill_pattern; the name is also part of each
// benchmark's name.
const char* const pattern_names[] = {"tiles", "plain", "smpte", "gradient"};

// Patterns each family paints (tiles skips C8; gradient only 32-bit and half-float RGB).
bool paints(uint32_t format, unsigned pattern) {
    const format_family family = util_format_info_find(format)->family;
    if (pattern == 0) return family != format_family::indexed8;
    if (pattern == 3) return family == format_family::rgb32 || family == format_family::rgb_half;
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration paints the buffer, then memsets it; the iteration time is the painting.
void paint_pattern(benchmark::State& state, uint32_t format, unsigned pattern) {
    image& img = image_for(format);
    double memset_seconds = 0, paint_seconds = 0;
    int value = 0;
    // Per iteration the buffer is painted, then memset; both are timed by hand with the steady
    // clock.
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        util_fill_pattern(format, pattern, img.planes, width, height, img.stride);
        // ClobberMemory keeps the compiler from dropping the writes or moving them past the clock
        // read.
        benchmark::ClobberMemory();
        const double painted = seconds_since(start);
        // With UseManualTime, this paint time alone is what the library reports; the memset time
        // stays out of it.
        state.SetIterationTime(painted);
        paint_seconds += painted;

        start = std::chrono::steady_clock::now();
        // The fill byte changes every iteration (1, 2, ... 255, 0), so each memset writes new
        // values.
        std::memset(img.bytes.data(), ++value & 0xff, img.bytes.size());
        benchmark::ClobberMemory();
        memset_seconds += seconds_since(start);
    }
    // Every iteration counts the whole buffer, so bytes_per_second is buffer bytes over paint
    // time.
    const double bytes = double(state.iterations()) * double(img.bytes.size());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["memset_Bps"] = bytes / memset_seconds;
    // Memset time over paint time gives paint throughput as a share of memset's. If the iterations
    // took 20 ms of memset and 40 ms of painting, the ratio is 0.5.
    state.counters["ratio"] = memset_seconds / paint_seconds;
}

// Keeps the console output and remembers the median ratio and rates of each benchmark.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    struct rates {
        double paint, memset, ratio;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Medians of the repetitions, which other load on the machine disturbs least.
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            auto counter = [&](const char* name) {
                auto it = run.counters.find(name);
                // A counter the run lacks reads as 0.
                return it == run.counters.end() ? 0.0 : it->second.value;
            };
            // function_name is the name given at registration, the same string name_of builds,
            // which lets print_ratios find each entry.
            results[run.run_name.function_name] = {counter("bytes_per_second"),
                                                   counter("memset_Bps"), counter("ratio")};
        }
    }
    std::map<std::string, rates> results;
};

double target_for(uint32_t format, unsigned pattern) {
    const format_family family = util_format_info_find(format)->family;
    // rgb32 gets 0.8 for plain, no target for gradient and 0.4 for tiles and smpte. Half-float RGB
    // and every YUV family get 0.2. Other families, such as C8, RGB565 and RGB888, get 0, which
    // prints as "-".
    if (family == format_family::rgb32) return pattern == 1 ? 0.8 : pattern == 3 ? 0.0 : 0.4;
    if (family == format_family::rgb_half || family == format_family::yuv_packed ||
        family == format_family::yuv_semiplanar || family == format_family::yuv_planar)
        return 0.2;
    return 0.0;
}

std::string name_of(const bench_format& f, unsigned pattern) {
    return std::string("paint/") + f.name + "/" + pattern_names[pattern];
}

void print_ratios(const std::map<std::string, ratio_reporter::rates>& results) {
    std::printf("\n%-6s %-9s %12s %12s %7s %7s\n", "format", "pattern", "paint MB/s", "memset MB/s",
                "ratio", "target");
    for (const bench_format& f : formats) {
        for (unsigned p = 0; p < 4; ++p) {
            auto it = results.find(name_of(f, p));
            // Combinations never registered, because the format does not paint that pattern, or
            // filtered out on the command line have no entry and print no row.
            if (it == results.end()) continue;
            const ratio_reporter::rates& r = it->second;
            const double target = target_for(f.format, p);
            char target_text[16] = "-";
            if (target > 0) std::snprintf(target_text, sizeof(target_text), "%.1f", target);
            // A row is flagged only when it has a target and its median ratio is below it.
            std::printf("%-6s %-9s %12.0f %12.0f %7.2f %7s%s\n", f.name, pattern_names[p],
                        r.paint / 1e6, r.memset / 1e6, r.ratio, target_text,
                        target > 0 && r.ratio < target ? "  BELOW TARGET" : "");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the library's own flags out of argc and argv before anything is registered.
    benchmark::Initialize(&argc, argv);
    for (const bench_format& f : formats) {
        for (unsigned p = 0; p < 4; ++p) {
            if (!paints(f.format, p)) continue;
            // Each painted combination runs 5 repetitions of at least 0.1 s each and is reported
            // only as aggregates, whose medians the reporter keeps.
            benchmark::RegisterBenchmark(name_of(f, p).c_str(), paint_pattern, f.format, p)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->MinTime(0.1)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
    }
    ratio_reporter reporter;
    // The reporter prints the usual console output while collecting medians; the ratio table
    // follows it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter.results);
    benchmark::Shutdown();
    return 0;
}
