// framing.cpp - frames to bytes and back.
#include "framing.h"

#include <cstring>

int32_t Frame::Int(size_t field) const
{
    uint32_t value = 0;
    // Little-endian, and bytes past the body's end read as zero. For example, body {0x01, 0x02}
    // read as field 0 gives 0x0201 = 513.
    for (size_t i = 0; i < 4 && 4 * field + i < body.size(); ++i)
        value |= (uint32_t)body[4 * field + i] << (8 * i);
    return (int32_t)value;
}

float Frame::Float(size_t field) const
{
    // The same four bytes as Int, reinterpreted as a float.
    const uint32_t bits = (uint32_t)Int(field);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

std::vector<uint8_t> EncodeFrame(uint16_t id, const std::vector<uint32_t> &fields)
{
    // The length counts the 4 header bytes, so three fields give 4 + 12 = 16. Both length and id
    // are written low byte first.
    uint16_t size = (uint16_t)(4 + 4 * fields.size());
    std::vector<uint8_t> bytes = {(uint8_t)size, (uint8_t)(size >> 8), (uint8_t)id, (uint8_t)(id >> 8)};
    for (uint32_t value : fields)
        for (int i = 0; i < 4; ++i)
            bytes.push_back((uint8_t)(value >> (8 * i)));
    return bytes;
}

std::vector<uint8_t> EncodeBody(uint16_t id, const std::vector<uint8_t> &body)
{
    // The header comes from EncodeFrame and its length is then patched. A 5-byte body gives 4 + 5
    // = 9.
    std::vector<uint8_t> bytes = EncodeFrame(id);
    uint16_t size = (uint16_t)(4 + body.size());
    bytes[0] = (uint8_t)size;
    bytes[1] = (uint8_t)(size >> 8);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

uint16_t FrameId(const std::vector<uint8_t> &bytes)
{
    return bytes.size() < 4 ? 0 : (uint16_t)(bytes[2] | (bytes[3] << 8));
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

bool TakeFrames(std::vector<uint8_t> *stream, std::vector<Frame> *frames)
{
    size_t offset = 0;
    bool sound = true;
    // A declared length outside 4..8192 stops the loop and reports the stream unsound. A frame not
    // yet whole stays in the stream for the next read. For example, with 10 bytes holding an
    // 8-byte frame, that frame is taken and 2 bytes remain.
    while (stream->size() - offset >= 4)
    {
        size_t size = (*stream)[offset] | ((*stream)[offset + 1] << 8);
        if (size < 4 || size > 8192)
        {
            sound = false;
            break;
        }
        if (stream->size() - offset < size)
            break;
        Frame frame;
        frame.id = (uint16_t)((*stream)[offset + 2] | ((*stream)[offset + 3] << 8));
        frame.body.assign(stream->begin() + offset + 4, stream->begin() + offset + size);
        frames->push_back(std::move(frame));
        offset += size;
    }
    stream->erase(stream->begin(), stream->begin() + offset);
    return sound;
}
