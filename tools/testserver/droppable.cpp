// droppable.cpp - the messages, written with the test server's framing.
#include "droppable.h"

#include "framing.h"

std::vector<uint8_t> DroppableMessages()
{
    // These two are raw 32-bit patterns passed as fields directly, the same way the FloatBits
    // results beside them are.
    const uint32_t nan = 0x7FC00000u, infinity = 0x7F800000u;
    // Each frame is encoded alone. A call with no fields, such as EncodeFrame(777) or the bare
    // EncodeFrame(307), yields only its 4 header bytes.
    const std::vector<std::vector<uint8_t>> frames = {
        EncodeFrame(777),
        EncodeFrame(778, {1, 2}),
        EncodeFrame(298, {FloatBits(1.0f), FloatBits(2.0f)}),
        EncodeFrame(101, {7, 1, 99}),
        EncodeFrame(102, {(uint32_t)-1}),
        EncodeFrame(111, {3}),
        EncodeFrame(201, {FloatBits(-5.0f), FloatBits(1.0f)}),
        EncodeFrame(299, {nan, FloatBits(0.0f)}),
        EncodeFrame(305, {FloatBits(0.0f), FloatBits(5000.0f)}),
        EncodeFrame(307, {5, FloatBits(50.0f), FloatBits(45.0f), FloatBits(0.0f)}),
        EncodeFrame(307, {1, FloatBits(150.0f), FloatBits(45.0f), FloatBits(0.0f)}),
        EncodeFrame(307),
        EncodeFrame(309, {FloatBits(90.0f), FloatBits(7.0f)}),
        EncodeFrame(313, {FloatBits(-1.0f), FloatBits(0.0f)}),
        EncodeFrame(320, {infinity}),
        EncodeFrame(331, {9, 0}),
        EncodeFrame(331, {0, 4, 5}),
    };
    // The frames are joined in list order. Each keeps its own length prefix, so TakeFrames on the
    // receiving side splits them back apart one by one.
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t> &frame : frames)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}
