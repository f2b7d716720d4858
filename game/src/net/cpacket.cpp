// cpacket.cpp - building and reading one protocol message. Header words are
// put together byte by byte; fields are copied with memcpy, never through a
// cast pointer, and nothing reads or writes outside the packet's buffer.
#include "net/cpacket.h"

#include <cstring>

// The cursors are set before Reset runs. Reset then zeroes the whole buffer and writes the header:
// size 4, id 0.
CPacket::CPacket()
    : m_pSize(m_buffer), m_pId(m_buffer + 2), m_pBody(m_buffer + HEADER_SIZE), m_pRead(m_pBody), m_pWrite(m_pBody),
      m_iLength(0)
{
    Reset(BUFFER_SIZE);
}

CPacket::CPacket(WORD id) : CPacket()
{
    SetId(id);
}

// A capacity of 0 or less clears no bytes, but the header and cursors are still reset.
void CPacket::Reset(int capacity)
{
    if (capacity > BUFFER_SIZE)
    {
        capacity = BUFFER_SIZE;
    }
    if (capacity > 0)
    {
        memset(m_buffer, 0, (size_t)capacity);
    }
    m_pSize = m_buffer;
    m_pId = m_buffer + 2;
    m_pBody = m_buffer + HEADER_SIZE;
    SetSize(HEADER_SIZE);
    SetId(0);
    m_pRead = m_pBody;
    m_pWrite = m_pBody;
    m_iLength = 0;
}

// The id is stored low byte first. For example, 307 (0x0133) is stored as 0x33 then 0x01.
CPacket *CPacket::SetId(WORD id)
{
    m_pId[0] = (BYTE)(id & 0xFF);
    m_pId[1] = (BYTE)(id >> 8);
    return this;
}

WORD CPacket::GetId() const { return ReadWireWord(m_pId); }

WORD CPacket::GetSize() const { return ReadWireWord(m_pSize); }

// A fresh packet gives 4 - 4 = 0.
int CPacket::GetBodySize() const { return (int)GetSize() - HEADER_SIZE; }

bool CPacket::Write(const void *source, int n)
{
    if (n <= 0)
    {
        return n == 0;
    }
    // The write cursor starts at the body, so at most 8188 bytes fit in all.
    if (n > (m_buffer + BUFFER_SIZE) - m_pWrite)
    {
        return false;
    }
    memcpy(m_pWrite, source, (size_t)n);
    m_pWrite += n;
    m_iLength += n;
    // The header size grows with each write. For example, three 4-byte fields give a size of 4 +
    // 12 = 16.
    SetSize((WORD)(GetSize() + n));
    return true;
}

void CPacket::Read(void *destination, int n)
{
    if (n <= 0)
    {
        return;
    }
    // The read is clamped to the buffer's end, and the rest of destination is filled with zeros.
    int left = (int)((m_buffer + BUFFER_SIZE) - m_pRead);
    int copied = n < left ? n : left;
    memcpy(destination, m_pRead, (size_t)copied);
    memset((BYTE *)destination + copied, 0, (size_t)(n - copied));
    m_pRead += copied;
}

void CPacket::SetFromBuffer(const void *source, int n)
{
    Reset(BUFFER_SIZE);
    if (n > BUFFER_SIZE)
    {
        n = BUFFER_SIZE;
    }
    if (n <= 0)
    {
        return;
    }
    // The header comes in with the bytes, so GetSize and GetId now report the received message.
    memcpy(m_buffer, source, (size_t)n);
    m_iLength += n;
}

bool CPacket::HasHeader() const { return GetSize() >= HEADER_SIZE; }

bool CPacket::IsComplete() const
{
    return HasHeader() && m_iLength >= HEADER_SIZE && m_iLength >= GetSize() - HEADER_SIZE;
}

void CPacket::SetSize(WORD size)
{
    m_pSize[0] = (BYTE)(size & 0xFF);
    m_pSize[1] = (BYTE)(size >> 8);
}
