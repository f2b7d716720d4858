// netmessages.cpp - the range check of received messages, field by field as
// the catalogue lays them out, and which of them a match can miss.
#include "net/netmessages.h"

#include <cmath>
#include <cstring>

#include "net/cpacket.h"

namespace
{
// The field at index i of the message (0 past its end), as a reader sees it.
class FieldView
{
public:
    FieldView(const BYTE *message, int size) : m_message(message), m_size(size) {}

    int Int(int i) const
    {
        int value = 0;
        Copy(i, &value);
        return value;
    }
    float Float(int i) const
    {
        float value = 0.0f;
        Copy(i, &value);
        return value;
    }

private:
    void Copy(int i, void *value) const
    {
        // Field i starts after the 4-byte header. For example, in a 12-byte message fields 0 and 1
        // sit at offsets 4 and 8; field 2 would end at 16, which is past 12, so it reads as 0.
        int offset = CPacket::HEADER_SIZE + 4 * i;
        if (offset + 4 <= m_size)
        {
            memcpy(value, m_message + offset, 4);
        }
    }

    const BYTE *m_message;
    int m_size;
};

bool Within(float value, float low, float high)
{
    // std::isfinite rejects NaN and both infinities before the range is compared.
    return std::isfinite(value) && value >= low && value <= high;
}

bool IsIndex(int value) { return value >= 0 && value <= 3; }
bool IsMap(int value) { return value == 1 || value == 2; }

const float kMaxCoordinate = 1000.0f;
const float kUnbounded = 3.4e38f;
} // namespace

bool NetMessageIsSound(const BYTE *message, int size)
{
    // A message shorter than its header has no id to check.
    if (size < CPacket::HEADER_SIZE)
    {
        return false;
    }
    FieldView f(message, size);
    // The switch reads the id from bytes 2 and 3.
    switch (ReadWireWord(message + 2))
    {
    // Fields missing from the message read as 0, so a welcome that lacks its map field fails,
    // because map 0 is outside 1..2.
    case SC_WELCOME: return IsIndex(f.Int(0)) && IsMap(f.Int(1));
    case SC_JOINED: return IsIndex(f.Int(0));
    case SC_MAP: return IsMap(f.Int(0));
    case SC_MATCH_START:
    // Wind direction runs 0..360 and wind power 0..3. A missing field reads as 0 and passes.
    case SC_NEXT_TURN: return Within(f.Float(0), 0.0f, 360.0f) && Within(f.Float(1), 0.0f, 3.0f);
    case SC_STAND:
    case SC_AIM:
        return Within(f.Float(0), -kMaxCoordinate, kMaxCoordinate) &&
               Within(f.Float(1), -kMaxCoordinate, kMaxCoordinate);
    case SC_THROW:
        // The fruit kind is read twice and must lie in 1..4, so a throw message with no fields
        // fails.
        return f.Int(0) >= 1 && f.Int(0) <= 4 && Within(f.Float(1), 0.0f, 100.0f) &&
               Within(f.Float(2), 0.0f, 90.0f) && Within(f.Float(3), -90.0f, 90.0f);
    // The upper bound only stops the value being infinite; negative values fail.
    case SC_CREATURE: return Within(f.Float(0), 0.0f, kUnbounded) && Within(f.Float(1), 0.0f, kUnbounded);
    case SC_WORLD_TIME: return Within(f.Float(0), 0.0f, kUnbounded);
    case SC_EMOTICON: return IsIndex(f.Int(0));
    // Ids that are not listed carry no checked fields and always pass.
    default: return true;
    }
}

bool NetMessageIsCosmetic(WORD id)
{
    switch (id)
    {
    case SC_STAND:
    case SC_WALK_LEFT:
    case SC_WALK_RIGHT:
    case SC_EMOTICON: return true;
    default: return false;
    }
}
