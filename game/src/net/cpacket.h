// cpacket.h - one message of the game protocol in memory, as it stands on the
// wire: a u16 total length (header included), a u16 id, then 4-byte fields,
// all little-endian. Writers build one on the stack; the network client keeps
// a pool of them for received messages.
#ifndef GAME_SRC_CPACKET_H
#define GAME_SRC_CPACKET_H

#include "platform/wintypes.h"

// Fields are copied as the host holds them, which is the wire's order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the protocol's fields are little-endian");

class CPacket
{
public:
    enum
    {
        HEADER_SIZE = 4,
        BUFFER_SIZE = 8192,
        MAX_BODY_SIZE = BUFFER_SIZE - HEADER_SIZE
    };

    CPacket();
    explicit CPacket(WORD id);
    // Every cursor points into the packet's own buffer: a copy would point
    // into the original.
    CPacket(const CPacket &) = delete;
    CPacket &operator=(const CPacket &) = delete;

    // Clears the first capacity bytes (at most the buffer): size 4, id 0,
    // both cursors at the body, nothing written.
    void Reset(int capacity);
    CPacket *SetId(WORD id);
    WORD GetId() const;
    WORD GetSize() const;
    int GetBodySize() const;
    const BYTE *GetData() const { return m_buffer; }
    // Appends n bytes to the body. A write that would pass the largest body
    // writes nothing and returns false.
    bool Write(const void *source, int n);
    // Copies the next n bytes of the buffer; bytes past the buffer's end read
    // as 0, so fields past the message read as 0 as well.
    void Read(void *destination, int n);
    // The packet becomes the first n bytes (at most the buffer) of a message
    // as received, header included.
    void SetFromBuffer(const void *source, int n);
    bool HasHeader() const;
    bool IsComplete() const;

    int GetLength() const { return m_iLength; }

private:
    void SetSize(WORD size);

    BYTE *m_pSize;
    BYTE *m_pId;
    BYTE m_buffer[BUFFER_SIZE];
    BYTE *m_pBody;
    BYTE *m_pRead;
    BYTE *m_pWrite;
    int m_iLength;
};

// The u16 at p, little-endian.
inline WORD ReadWireWord(const BYTE *p) { return (WORD)(p[0] | (p[1] << 8)); }

#endif
