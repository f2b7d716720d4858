// csoundbuffer.cpp - playing a sound effect: a free buffer (with the one
// buffer the game makes, the same buffer, which goes on if it still plays),
// restored and refilled from its start if the device took it away, at the
// volume asked for.
#include "audio/csoundbuffer.h"

#include <cstring>

#include "audio/cwavreader.h"
#include "common/gamerand.h"
#include "platform/win32.h"

// The object takes over the buffers, which the destructor releases, and the reader, which it
// deletes; the caller's array is copied, not kept. Only the first buffer is filled here, from the
// sound's start with no repeat.
CSoundBuffer::CSoundBuffer(LPDIRECTSOUNDBUFFER *apDSBuffer, DWORD dwDSBufferSize, DWORD dwNumBuffers,
                           CWavReader *pWaveFile, DWORD dwCreationFlags)
    : m_apDSBuffer(new LPDIRECTSOUNDBUFFER[dwNumBuffers]), m_dwDSBufferSize(dwDSBufferSize), m_pWaveFile(pWaveFile),
      m_dwNumBuffers(dwNumBuffers), m_dwCreationFlags(dwCreationFlags)
{
    for (DWORD i = 0; i < dwNumBuffers; i++)
    {
        m_apDSBuffer[i] = apDSBuffer[i];
    }
    FillBuffer(m_apDSBuffer[0], FALSE);
}

CSoundBuffer::~CSoundBuffer()
{
    for (DWORD i = 0; i < m_dwNumBuffers; i++)
    {
        if (m_apDSBuffer[i])
        {
            m_apDSBuffer[i]->Release();
        }
    }
    delete[] m_apDSBuffer;
    delete m_pWaveFile;
}

// When no buffer is found, or it cannot be restored or refilled, Play ends with S_OK and no sound;
// CO_E_NOTINITIALIZED comes only without the array.
HRESULT CSoundBuffer::Play(DWORD dwPriority, DWORD dwFlags, LONG lVolume, LONG lFrequency, LONG lPan)
{
    if (m_apDSBuffer == nullptr)
    {
        return CO_E_NOTINITIALIZED;
    }
    LPDIRECTSOUNDBUFFER buffer = GetFreeBuffer();
    if (buffer == NULL)
    {
        return S_OK;
    }
    BOOL restored = FALSE;
    if (FAILED(RestoreBuffer(buffer, &restored)))
    {
        return S_OK;
    }
    // A restored buffer has lost its data, so it is filled again before playing.
    if (restored && FAILED(FillBuffer(buffer, FALSE)))
    {
        return S_OK;
    }
    // Each setting is made only when the buffer was created with the matching control flag; a
    // frequency of -1 keeps the buffer's own.
    if (m_dwCreationFlags & DSBCAPS_CTRLVOLUME)
    {
        buffer->SetVolume(lVolume);
    }
    if (lFrequency != -1 && (m_dwCreationFlags & DSBCAPS_CTRLFREQUENCY))
    {
        buffer->SetFrequency((DWORD)lFrequency);
    }
    if (m_dwCreationFlags & DSBCAPS_CTRLPAN)
    {
        buffer->SetPan(lPan);
    }
    // The first argument is reserved and must be 0.
    return buffer->Play(0, dwPriority, dwFlags);
}

HRESULT CSoundBuffer::Stop()
{
    HRESULT hr = S_OK;
    for (DWORD i = 0; i < m_dwNumBuffers; i++)
    {
        if (m_apDSBuffer[i])
        {
            // ORing the codes: any failure sets the sign bit, so FAILED(hr) tells whether some
            // buffer failed, though the value itself may match no single code.
            hr |= m_apDSBuffer[i]->Stop();
        }
    }
    return hr;
}

HRESULT CSoundBuffer::Reset()
{
    HRESULT hr = S_OK;
    for (DWORD i = 0; i < m_dwNumBuffers; i++)
    {
        if (m_apDSBuffer[i])
        {
            hr |= m_apDSBuffer[i]->SetCurrentPosition(0);
        }
    }
    return hr;
}

LPDIRECTSOUNDBUFFER CSoundBuffer::GetFreeBuffer()
{
    if (m_apDSBuffer == nullptr || m_dwNumBuffers == 0)
    {
        return NULL;
    }
    // The first buffer that is present and not playing is taken.
    for (DWORD i = 0; i < m_dwNumBuffers; i++)
    {
        if (m_apDSBuffer[i])
        {
            DWORD status = 0;
            m_apDSBuffer[i]->GetStatus(&status);
            if (!(status & DSBSTATUS_PLAYING))
            {
                return m_apDSBuffer[i];
            }
        }
    }
    // With one buffer it is returned even while it plays. With more, all playing, one is drawn:
    // e.g. three buffers and GameRand() 7 give index 7 % 3 = 1.
    if (m_dwNumBuffers == 1)
    {
        return m_apDSBuffer[0];
    }
    // A local draw: the game's rand() sequence is shared in network play.
    return m_apDSBuffer[(DWORD)GameRand() % m_dwNumBuffers];
}

LPDIRECTSOUNDBUFFER CSoundBuffer::GetBuffer(DWORD dwIndex)
{
    if (m_apDSBuffer == nullptr || dwIndex >= m_dwNumBuffers)
    {
        return NULL;
    }
    return m_apDSBuffer[dwIndex];
}

HRESULT CSoundBuffer::RestoreBuffer(LPDIRECTSOUNDBUFFER pDSB, BOOL *pbWasRestored)
{
    if (pDSB == NULL)
    {
        return CO_E_NOTINITIALIZED;
    }
    if (pbWasRestored)
    {
        *pbWasRestored = FALSE;
    }
    DWORD status = 0;
    HRESULT hr = pDSB->GetStatus(&status);
    if (FAILED(hr))
    {
        return hr;
    }
    // S_FALSE is a success code meaning the buffer still had its memory, with *pbWasRestored left
    // FALSE.
    if (!(status & DSBSTATUS_BUFFERLOST))
    {
        return S_FALSE;
    }
    // The device may not be given back at once: try again until it is.
    while (pDSB->Restore() == DSERR_BUFFERLOST)
    {
        // Waits 10 ms between tries, holding the calling thread until the device comes back.
        Sleep(10);
    }
    if (pbWasRestored)
    {
        *pbWasRestored = TRUE;
    }
    return S_OK;
}

HRESULT CSoundBuffer::FillBuffer(LPDIRECTSOUNDBUFFER pDSB, BOOL bRepeatWavIfBufferLarger)
{
    if (pDSB == NULL)
    {
        return CO_E_NOTINITIALIZED;
    }
    // Lock fails on a lost buffer, so restoring comes first.
    HRESULT hr = RestoreBuffer(pDSB, NULL);
    if (FAILED(hr))
    {
        return hr;
    }
    void *locked = NULL;
    DWORD lockedSize = 0;
    // The whole buffer from offset 0; there is no second region because this lock does not wrap.
    hr = pDSB->Lock(0, m_dwDSBufferSize, &locked, &lockedSize, NULL, NULL, 0);
    if (FAILED(hr))
    {
        return hr;
    }
    BYTE *bytes = (BYTE *)locked;
    // 8-bit PCM samples are unsigned, so silence is the midpoint 0x80; wider samples are signed
    // and silent at 0.
    BYTE silence = m_pWaveFile->GetFormat()->wBitsPerSample == 8 ? 0x80 : 0x00;
    m_pWaveFile->Seek();
    DWORD read = 0;
    m_pWaveFile->Read(bytes, lockedSize, &read);
    if (read == 0)
    {
        memset(bytes, silence, lockedSize);
    }
    else if (read < lockedSize)
    {
        // Example: a 1000-byte buffer and a 400-byte sound: repeating fills 400 + 400 + 200;
        // without it, 400 bytes of sound, then 600 of silence.
        if (bRepeatWavIfBufferLarger)
        {
            DWORD filled = read;
            while (filled < lockedSize)
            {
                m_pWaveFile->Seek();
                DWORD more = 0;
                m_pWaveFile->Read(bytes + filled, lockedSize - filled, &more);
                if (more == 0)
                {
                    memset(bytes + filled, silence, lockedSize - filled); // nothing left to repeat
                    break;
                }
                filled += more;
            }
        }
        else
        {
            memset(bytes + read, silence, lockedSize - read);
        }
    }
    // Unlock takes back the same pointer and size that Lock gave.
    pDSB->Unlock(locked, lockedSize, NULL, 0);
    return S_OK;
}
