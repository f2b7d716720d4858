// framecompare.h - frames read back from a device, PNG reading and writing, and
// comparison with the reference pictures in tests/data within a tolerance.
#ifndef TESTS_SUPPORT_FRAMECOMPARE_H
#define TESTS_SUPPORT_FRAMECOMPARE_H

#include <cstdint>
#include <string>
#include <vector>

struct Frame {
    unsigned width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0xAARRGGBB, row by row
    uint32_t at(unsigned x, unsigned y) const { return pixels[size_t(y) * width + x]; }
};

// Mean and largest per-channel difference between two frames of one size.
struct Difference {
    double mean = 0.0;
    int largest = 0;
};
Difference compareFrames(const Frame& a, const Frame& b);

// The frame with each factor x factor block averaged into one opaque pixel
// (a partial block at the right or bottom edge is left out).
Frame shrinkFrame(const Frame& frame, unsigned factor);

// Compares `frame` with tests/data/<stem>.png: fails when the mean channel
// difference exceeds `meanTolerance` or any channel differs by more than
// `largestTolerance`. On failure the frame is written to <stem>.actual.png in
// the working directory; with PILOTUMBO_WRITE_REFERENCES=1 it becomes the new
// reference (look at it before committing it).
void expectMatchesReference(const Frame& frame, const std::string& stem, double meanTolerance = 0.5,
                            int largestTolerance = 24);

bool readPng(const std::string& path, Frame* frame);
bool writePng(const std::string& path, const Frame& frame);

#endif
