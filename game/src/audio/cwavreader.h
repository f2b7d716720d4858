// cwavreader.h - reads the sample data of a RIFF WAVE file through the
// multimedia file functions, from a file or (failing that) a resource of the
// program, or takes it from a caller's memory block; it can also write such
// a file. A failed open leaves the size 0, which is how callers tell.
#ifndef GAME_SRC_CWAVREADER_H
#define GAME_SRC_CWAVREADER_H

#include "platform/mmsystem.h"
#include "platform/win32.h"

#define WAVEFILE_READ 1
#define WAVEFILE_WRITE 2

class CWavReader
{
public:
    CWavReader();
    ~CWavReader();

    HRESULT Open(LPCSTR strFileName, WAVEFORMATEX *pwfx, DWORD dwFlags);
    HRESULT OpenFromMemory(BYTE *pbData, ULONG ulDataSize, WAVEFORMATEX *pwfx, DWORD dwFlags);
    HRESULT Close();

    HRESULT Read(BYTE *pBuffer, DWORD dwSizeToRead, DWORD *pdwSizeRead);
    HRESULT Write(UINT nSizeToWrite, BYTE *pbSrcData, UINT *pnSizeWrote);

    DWORD GetSize() const { return m_dwSize; }
    // Back to the first sample byte.
    HRESULT Seek();
    WAVEFORMATEX *GetFormat() const { return m_pwfx; }

private:
    HRESULT ReadHeader();
    HRESULT WriteHeader();

    WAVEFORMATEX *m_pwfx;
    HMMIO m_hmmio;
    MMCKINFO m_ck;     // the "data" chunk; its size counts down while reading
    MMCKINFO m_ckRiff; // the "RIFF"/"WAVE" chunk
    DWORD m_dwSize;
    MMIOINFO m_mmioinfoOut;
    DWORD m_dwFlags;
    bool m_bIsReadingFromMemory;
    BYTE *m_pbData;
    BYTE *m_pbDataCur;
    ULONG m_ulDataSize;
    BYTE *m_pResourceBuffer;
};

#endif
