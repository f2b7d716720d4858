// cmessagecutter.h - cutting a received byte stream into whole messages. The
// receive thread cuts every message that one receive completes into one batch,
// which then enters the received queue at once (a creature's 313 must reach
// the match in the same step as the 307 before it).
#ifndef GAME_SRC_CMESSAGECUTTER_H
#define GAME_SRC_CMESSAGECUTTER_H

#include "net/cpacket.h"

// Whole messages found at the start of a receive buffer: where each starts
// and how long it is. The bytes stay in the buffer.
struct CReceivedBatch
{
    enum
    {
        // The most header-only messages a full buffer holds.
        MAX_MESSAGES = CPacket::BUFFER_SIZE / CPacket::HEADER_SIZE
    };

    const BYTE *pBytes;
    int iCount;
    WORD offsets[MAX_MESSAGES];
    WORD sizes[MAX_MESSAGES];
};

// Cuts the whole messages from the held bytes into batch and sets consumed to
// the bytes they take; the rest (the start of a message) waits for more.
// False when a message declares a total length below 4 or above the buffer:
// the stream can no longer be followed; the messages before it are still cut.
bool CutMessages(const BYTE *buffer, int held, CReceivedBatch *batch, int *consumed);

#endif
