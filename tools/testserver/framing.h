// framing.h - the test server's own reading and writing of protocol frames
// (u16 total length, u16 id, 4-byte little-endian fields), written apart
// from the game's so that a fault in one does not hide in the other.
#ifndef TOOLS_TESTSERVER_FRAMING_H
#define TOOLS_TESTSERVER_FRAMING_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct Frame
{
    uint16_t id = 0;
    std::vector<uint8_t> body;

    int32_t Int(size_t field) const;
    float Float(size_t field) const;
};

// The bytes of a frame with the given fields.
std::vector<uint8_t> EncodeFrame(uint16_t id, const std::vector<uint32_t> &fields = {});
// The bytes of a frame whose body is given whole.
std::vector<uint8_t> EncodeBody(uint16_t id, const std::vector<uint8_t> &body);
uint32_t FloatBits(float value);
// The id of the frame whose bytes are given; 0 when they are too few.
uint16_t FrameId(const std::vector<uint8_t> &bytes);

// Takes whole frames from the front of the stream. False when a frame declares
// a length no frame can have; what was taken before stays taken.
bool TakeFrames(std::vector<uint8_t> *stream, std::vector<Frame> *frames);

#endif
