// csoundbuffer.h - one sound effect: the DirectSound buffers that can play
// it and the opened WAV data they are filled from, kept to refill a buffer
// that was lost.
#ifndef GAME_SRC_CSOUNDBUFFER_H
#define GAME_SRC_CSOUNDBUFFER_H

#include "platform/dsound.h"

class CWavReader;

class CSoundBuffer
{
public:
    // Copies the buffer array, takes the reader, and fills the first buffer.
    CSoundBuffer(LPDIRECTSOUNDBUFFER *apDSBuffer, DWORD dwDSBufferSize, DWORD dwNumBuffers, CWavReader *pWaveFile,
                 DWORD dwCreationFlags);
    virtual ~CSoundBuffer();

    HRESULT Play(DWORD dwPriority, DWORD dwFlags, LONG lVolume, LONG lFrequency, LONG lPan);
    HRESULT Stop();
    HRESULT Reset();
    LPDIRECTSOUNDBUFFER GetFreeBuffer();
    LPDIRECTSOUNDBUFFER GetBuffer(DWORD dwIndex);
    HRESULT RestoreBuffer(LPDIRECTSOUNDBUFFER pDSB, BOOL *pbWasRestored);
    HRESULT FillBuffer(LPDIRECTSOUNDBUFFER pDSB, BOOL bRepeatWavIfBufferLarger);

private:
    LPDIRECTSOUNDBUFFER *m_apDSBuffer;
    DWORD m_dwDSBufferSize;
    CWavReader *m_pWaveFile;
    DWORD m_dwNumBuffers;
    DWORD m_dwCreationFlags;
};

#endif
