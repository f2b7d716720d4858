// cmessagecutter.cpp - finding message boundaries by the total-length field.
#include "net/cmessagecutter.h"

bool CutMessages(const BYTE *buffer, int held, CReceivedBatch *batch, int *consumed)
{
    batch->pBytes = buffer;
    batch->iCount = 0;
    int offset = 0;
    bool sound = true;
    // At least the two size bytes must be held before the next length can be read.
    while (held - offset >= 2)
    {
        int size = ReadWireWord(buffer + offset);
        if (size < CPacket::HEADER_SIZE || size > CPacket::BUFFER_SIZE)
        {
            sound = false;
            break;
        }
        // With 10 bytes held and sizes 6 then 8, the first message is cut and the second has only
        // 4 bytes, so consumed is 6.
        if (held - offset < size)
        {
            break;
        }
        batch->offsets[batch->iCount] = (WORD)offset;
        batch->sizes[batch->iCount] = (WORD)size;
        ++batch->iCount;
        // The loop advances only by whole, checked sizes, so offset never passes held.
        offset += size;
    }
    *consumed = offset;
    return sound;
}
