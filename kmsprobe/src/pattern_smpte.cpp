/*
 * Paints the SMPTE colour bars. Rows fall into top, middle and bottom bands by height, and within
 * a band the colour index depends only on x. Each band's runs of equal index are therefore found
 * once with smpte_runs, and each run gets one pixel value before any row is written. RGB and C8
 * layouts then fill rows run by run, packed 4:2:2 writes whole pixel pairs, and planar YUV paints
 * luma rows first and chroma rows after, with bands taken over the chroma height.
 * util_smpte_c8_gamma fills the colour table entries that the C8 indices point at.
 */
#include <algorithm>

#include "pattern_fill.h"
#include "pattern_painters.h"

namespace {

// Colour index of pixel x in the top and middle rows.
unsigned upper_index(unsigned x, unsigned width) {
    // The 64-bit product cannot overflow; with width 700, x 0..99 give index 0 and x 600..699 give
    // index 6.
    return static_cast<unsigned>(uint64_t{x} * 7 / width);
}

// Colour index of pixel x in the bottom row: four colours over the first five sevenths, three
// over the next seventh, then black.
unsigned bottom_index(unsigned x, unsigned width) {
    // For width 700 the sections are x below 500 (indices 0..3, 125 pixels each), 500..599
    // (indices 4..6) and 600 onwards (index 7).
    const unsigned five_sevenths = static_cast<unsigned>(uint64_t{width} * 5 / 7);
    const unsigned six_sevenths = static_cast<unsigned>(uint64_t{width} * 6 / 7);
    if (x < five_sevenths) return static_cast<unsigned>(uint64_t{x} * 4 / five_sevenths);
    if (x < six_sevenths) {
        // Below seven pixels of width the section step is 0; the section then shows colour 4.
        const unsigned seventh = width / 7;
        return seventh == 0 ? 4
                            : static_cast<unsigned>(uint64_t{x - five_sevenths} * 3 / seventh) + 4;
    }
    return 7;
}

uint64_t c8_value(smpte_band band, unsigned index) {
    // A C8 value is its band's base plus the index; util_smpte_c8_gamma writes the colour for each
    // such slot.
    static const unsigned base[] = {0, smpte_c8_middle_base, smpte_c8_bottom_base};
    return base[static_cast<int>(band)] + index;
}

constexpr smpte_band bands[] = {smpte_band::top, smpte_band::middle, smpte_band::bottom};

// Runs and one value per run for each band.
struct band_runs {
    color_run runs[8];
    unsigned count;
    uint64_t values[8];
};

template <typename ValueOf>
void prepare_bands(unsigned width, band_runs (&out)[3], ValueOf&& value_of) {
    for (smpte_band band : bands) {
        band_runs& b = out[static_cast<int>(band)];
        b.count = smpte_runs(band, width, b.runs);
        for (unsigned i = 0; i < b.count; ++i) b.values[i] = value_of(band, b.runs[i].index);
    }
}

void paint_runs(const paint_target& t, unsigned bytes, const band_runs (&prepared)[3]) {
    for (unsigned y = 0; y < t.height; ++y) {
        const band_runs& b = prepared[static_cast<int>(smpte_band_of(y, t.height))];
        uint8_t* row = t.planes[0] + size_t{y} * t.stride;
        for (unsigned i = 0; i < b.count; ++i) {
            // Runs cover x from 0 to width without gaps, so each row is written over its full
            // width.
            fill_pixels(row + size_t{b.runs[i].start} * bytes, b.runs[i].end - b.runs[i].start,
                        b.values[i], bytes);
        }
    }
}

// Runs and their YUV colours for each band.
struct yuv_bands {
    band_runs runs[3];
    yuv8 colors[3][8];
};

void prepare_yuv_bands(unsigned width, yuv_bands& out) {
    for (smpte_band band : bands) {
        band_runs& b = out.runs[static_cast<int>(band)];
        b.count = smpte_runs(band, width, b.runs);
        for (unsigned i = 0; i < b.count; ++i)
            out.colors[static_cast<int>(band)][i] = rgb_to_yuv(smpte_color(band, b.runs[i].index));
    }
}

}  // namespace

smpte_band smpte_band_of(unsigned y, unsigned height) {
    // Top is the first six ninths, middle the next ninth and bottom the rest: height 480 puts rows
    // 0..319 in top, 320..372 in middle and 373..479 in bottom.
    if (y < uint64_t{height} * 6 / 9) return smpte_band::top;
    if (y < uint64_t{height} * 7 / 9) return smpte_band::middle;
    return smpte_band::bottom;
}

unsigned smpte_runs(smpte_band band, unsigned width, color_run (&runs)[8]) {
    unsigned count = 0;
    for (unsigned x = 0; x < width; ++x) {
        const unsigned index =
            band == smpte_band::bottom ? bottom_index(x, width) : upper_index(x, width);
        // Indices never decrease along a row, so there are at most eight runs.
        if (count > 0 && (runs[count - 1].index == index || count == 8)) {
            runs[count - 1].end = x + 1;
            continue;
        }
        runs[count++] = {x, x + 1, index};
    }
    return count;
}

rgba8 smpte_color(smpte_band band, unsigned index) {
    switch (band) {
        case smpte_band::top:
            return smpte_top[index];
        case smpte_band::middle:
            return smpte_middle[index];
        case smpte_band::bottom:
            break;
    }
    return smpte_bottom[index];
}

void paint_smpte_rgb(const paint_target& t) {
    band_runs prepared[3];
    prepare_bands(t.width, prepared, [&](smpte_band band, unsigned index) {
        return pack_color(*t.info, smpte_color(band, index));
    });
    // Pixels are bits_per_pixel / 8 bytes wide; a size that fill_pixels has no case for writes
    // nothing.
    paint_runs(t, format_bits_per_pixel(t.info->family) / 8, prepared);
}

void paint_smpte_c8(const paint_target& t) {
    band_runs prepared[3];
    // C8 pixels are single bytes holding the table slot itself.
    prepare_bands(t.width, prepared, c8_value);
    paint_runs(t, 1, prepared);
}

void paint_smpte_yuv_packed(const paint_target& t) {
    const packed_yuv_layout layout = packed_layout(t.info->yuv);
    const size_t limit = t.stride;
    yuv_bands colors;
    prepare_yuv_bands(t.width, colors);
    const auto& prepared = colors.runs;
    for (unsigned y = 0; y < t.height; ++y) {
        const smpte_band band = smpte_band_of(y, t.height);
        const band_runs& b = prepared[static_cast<int>(band)];
        const yuv8* c = colors.colors[static_cast<int>(band)];
        uint8_t* row = t.planes[0] + size_t{y} * t.stride;
        // Every pixel carries its own luma; each pair carries the chroma of its even pixel.
        unsigned run = 0;
        for (unsigned x = 0; x < t.width;) {
            while (b.runs[run].end <= x) ++run;
            const unsigned end = b.runs[run].end;
            const size_t pairs = (end - x) / 2;
            // The fast path needs the whole span of pairs, 4 bytes each starting at byte 2x,
            // inside the row; otherwise put_pair clips byte by byte.
            if (pairs > 0 && 2 * (size_t{x} + 2 * pairs) <= limit) {
                uint8_t pair[4];
                pair[layout.luma0] = c[run].y;
                pair[layout.luma1] = c[run].y;
                pair[layout.cb] = c[run].cb;
                pair[layout.cr] = c[run].cr;
                fill_run<4>(row + 2 * size_t{x}, pairs, le_word(pair));
                x += static_cast<unsigned>(2 * pairs);
                continue;
            }
            // A pair that straddles two runs, ends the row, or meets the row limit.
            const bool has_second = x + 1 < t.width;
            // For a run [0, 5) the fast path covers pixels 0..3. Pixel 4 then ends its run, so
            // pixel 5 takes its luma from the next run while the pair keeps the chroma of pixel 4.
            const unsigned second = (has_second && x + 1 >= end) ? run + 1 : run;
            put_pair(row, 2 * size_t{x}, limit, layout, c[run].y, c[second].y, c[run], has_second);
            x += 2;
        }
    }
}

void fill_smpte_yuv_planar(const util_yuv_info& yuv, uint8_t* y_mem, uint8_t* u_mem, uint8_t* v_mem,
                           unsigned width, unsigned height, unsigned stride) {
    yuv_bands colors;
    prepare_yuv_bands(width, colors);
    const auto& prepared = colors.runs;
    for (unsigned y = 0; y < height; ++y) {
        const int band = static_cast<int>(smpte_band_of(y, height));
        for (unsigned i = 0; i < prepared[band].count; ++i) {
            const color_run& r = prepared[band].runs[i];
            std::memset(y_mem + r.start, colors.colors[band][i].y, r.end - r.start);
        }
        y_mem += stride;
    }
    const size_t pitch = chroma_pitch(yuv, stride);
    const size_t samples = chroma_samples(yuv, width, pitch);
    // There are height / ysub chroma rows, so a partial group of luma rows is dropped, and the
    // bands are split over that count.
    const unsigned chroma_rows = height / yuv.ysub;
    for (unsigned y = 0; y < chroma_rows; ++y) {
        const int band = static_cast<int>(smpte_band_of(y, chroma_rows));
        // Samples at luma positions 0, xsub, 2 xsub, ... take the colour of that position.
        for (unsigned i = 0; i < prepared[band].count; ++i) {
            const color_run& r = prepared[band].runs[i];
            // Sample g sits at luma position g * xsub. With xsub 2, run [3, 7) gets samples 2 and
            // 3 (positions 4 and 6), and samples beyond those that fit the pitch are cut.
            const size_t first = (size_t{r.start} + yuv.xsub - 1) / yuv.xsub;
            const size_t last = std::min((size_t{r.end} + yuv.xsub - 1) / yuv.xsub, samples);
            if (last > first)
                put_chroma_run(yuv, u_mem, v_mem, first, last - first, colors.colors[band][i]);
        }
        u_mem += pitch;
        v_mem += pitch;
    }
}

void paint_smpte_yuv_planes(const paint_target& t) {
    const chroma_planes chroma = yuv_chroma_planes(t);
    fill_smpte_yuv_planar(t.info->yuv, t.planes[0], chroma.cb, chroma.cr, t.width, t.height,
                          t.stride);
}

void util_smpte_c8_gamma(unsigned size, util_color_lut* lut, FILE* out) {
    if (size < smpte_c8_colors) {
        std::fprintf(out, "Error: gamma too small: %d < %d\n", static_cast<int>(size),
                     static_cast<int>(smpte_c8_colors));
        return;
    }
    // The slots written are seven top, seven middle and eight bottom colours. Components move into
    // the high byte, so 0xc0 becomes 0xc000, and reserved is not written.
    for (smpte_band band : bands) {
        const unsigned count = band == smpte_band::bottom ? 8 : 7;
        for (unsigned i = 0; i < count; ++i) {
            const rgba8 c = smpte_color(band, i);
            util_color_lut& entry = lut[c8_value(band, i)];
            entry.red = static_cast<uint16_t>(c.r << 8);
            entry.green = static_cast<uint16_t>(c.g << 8);
            entry.blue = static_cast<uint16_t>(c.b << 8);
        }
    }
}
