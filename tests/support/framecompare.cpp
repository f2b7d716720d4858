// framecompare.cpp - read-back frames compared with the reference pictures in
// tests/data (see framecompare.h).
#include "support/framecompare.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>

namespace {

std::string dataPath(const std::string& file)
{
    // PILOTUMBO_TEST_DATA_DIR is a build-time definition.
    return std::string(PILOTUMBO_TEST_DATA_DIR) + "/" + file;
}

}  // namespace

Difference compareFrames(const Frame& a, const Frame& b)
{
    Difference d;
    // Frames of different sizes are given the largest possible difference, so every tolerance
    // check fails.
    if (a.width != b.width || a.height != b.height) {
        d.mean = 255.0;
        d.largest = 255;
        return d;
    }
    double sum = 0.0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            int ca = int((a.pixels[i] >> shift) & 255), cb = int((b.pixels[i] >> shift) & 255);
            int diff = std::abs(ca - cb);
            sum += diff;
            if (diff > d.largest) d.largest = diff;
        }
    // The mean is taken over three channels per pixel. For example, two pixels with a summed
    // difference of 6 give 6 / 6 = 1.0, and empty frames give 0.
    d.mean = a.pixels.empty() ? 0.0 : sum / (3.0 * double(a.pixels.size()));
    return d;
}

Frame shrinkFrame(const Frame& frame, unsigned factor)
{
    Frame small;
    // A factor of 0 returns an empty frame instead of dividing by zero.
    if (factor == 0) return small;
    // Integer division drops the partial blocks, so a 5x3 frame with factor 2 becomes 2x1.
    small.width = frame.width / factor;
    small.height = frame.height / factor;
    small.pixels.resize(size_t(small.width) * small.height);
    const unsigned n = factor * factor;
    for (unsigned y = 0; y < small.height; ++y)
        for (unsigned x = 0; x < small.width; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (unsigned dy = 0; dy < factor; ++dy)
                for (unsigned dx = 0; dx < factor; ++dx) {
                    uint32_t p = frame.at(x * factor + dx, y * factor + dy);
                    sum[0] += (p >> 16) & 255;
                    sum[1] += (p >> 8) & 255;
                    sum[2] += p & 255;
                }
            // Each average is truncated; for example, red values 10, 11, 11 and 12 sum to 44, and
            // 44 / 4 gives 11. Alpha is always set to 0xFF.
            small.pixels[size_t(y) * small.width + x] =
                0xFF000000u | ((sum[0] / n) << 16) | ((sum[1] / n) << 8) | (sum[2] / n);
        }
    return small;
}

bool readPng(const std::string& path, Frame* frame)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // On a little-endian machine, BGRA bytes in memory make up 0xAARRGGBB words.
    image.format = PNG_FORMAT_BGRA;
    frame->width = image.width;
    frame->height = image.height;
    frame->pixels.assign(size_t(image.width) * image.height, 0);
    // A row stride of 0 means the rows are packed at width pixels each.
    if (!png_image_finish_read(&image, NULL, frame->pixels.data(), 0, NULL)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

bool writePng(const std::string& path, const Frame& frame)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = frame.width;
    image.height = frame.height;
    image.format = PNG_FORMAT_BGR;
    // The alpha byte is dropped; the low byte, which is blue, is written first to match
    // PNG_FORMAT_BGR.
    std::vector<uint8_t> rgb(size_t(frame.width) * frame.height * 3);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        rgb[3 * i] = uint8_t(frame.pixels[i]);
        rgb[3 * i + 1] = uint8_t(frame.pixels[i] >> 8);
        rgb[3 * i + 2] = uint8_t(frame.pixels[i] >> 16);
    }
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, NULL) != 0;
}

void expectMatchesReference(const Frame& frame, const std::string& name, double meanTolerance,
                            int largestTolerance)
{
    std::string file = name + ".png";
    const char* update = std::getenv("PILOTUMBO_WRITE_REFERENCES");
    // Only the value exactly "1" makes the frame the new reference; nothing is compared in that
    // case.
    if (update && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(writePng(dataPath(file), frame)) << file;
        return;
    }
    Frame reference;
    bool loaded = readPng(dataPath(file), &reference);
    Difference d = compareFrames(frame, reference);
    bool ok = loaded && d.mean <= meanTolerance && d.largest <= largestTolerance;
    // The actual frame goes to the working directory, not to the data folder.
    if (!ok) writePng(name + ".actual.png", frame);
    // When no reference is found it stays 0x0, so the size check in compareFrames also fails the
    // tolerances unless the frame itself is empty.
    EXPECT_TRUE(loaded) << "no reference " << file;
    EXPECT_LE(d.mean, meanTolerance) << file << " (actual frame written next to the tests)";
    EXPECT_LE(d.largest, largestTolerance) << file;
}

