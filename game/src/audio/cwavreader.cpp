// cwavreader.cpp - the WAV reader and writer over mmio. Reading finds the
// "fmt " chunk (at least the 16 bytes of PCM) and the "data" chunk inside
// the RIFF form; every chunk must lie inside its parent and the file, so a
// truncated or lying file fails the header or the seek and keeps size 0.
#include "audio/cwavreader.h"

#include <cstring>

namespace
{

// Each four-character code is packed into one FOURCC so it can be compared with a chunk's id or
// form type.
const FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
const FOURCC kFormat = mmioFOURCC('f', 'm', 't', ' ');
const FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
// A "fact" chunk is written only for non-PCM formats, and Close updates it.
const FOURCC kFact = mmioFOURCC('f', 'a', 'c', 't');

} // namespace

// m_dwFlags starts as neither read nor write, so Close on a reader that was never opened returns
// CO_E_NOTINITIALIZED.
CWavReader::CWavReader()
    : m_pwfx(nullptr), m_hmmio(NULL), m_ck(), m_ckRiff(), m_dwSize(0), m_mmioinfoOut(), m_dwFlags(0),
      m_bIsReadingFromMemory(false), m_pbData(nullptr), m_pbDataCur(nullptr), m_ulDataSize(0),
      m_pResourceBuffer(nullptr)
{
}

CWavReader::~CWavReader()
{
    Close();
    if (!m_bIsReadingFromMemory)
    {
        // A format taken through OpenFromMemory belongs to the caller and is not freed here.
        delete[] (BYTE *)m_pwfx;
    }
}

HRESULT CWavReader::Open(LPCSTR strFileName, WAVEFORMATEX *pwfx, DWORD dwFlags)
{
    m_dwFlags = dwFlags;
    m_bIsReadingFromMemory = false;
    if (m_dwFlags == WAVEFILE_READ)
    {
        if (strFileName == NULL)
        {
            return E_INVALIDARG;
        }
        // The old format is dropped and the size reset to 0 first, so any failure below leaves the
        // reader reporting size 0.
        delete[] (BYTE *)m_pwfx;
        m_pwfx = nullptr;
        m_dwSize = 0;

        // MMIO_ALLOCBUF gives the handle an I/O buffer. Read depends on that buffer because it
        // copies bytes straight out of it.
        m_hmmio = mmioOpenA((LPSTR)strFileName, NULL, MMIO_ALLOCBUF | MMIO_READ);
        if (m_hmmio == NULL)
        {
            // A resource of the program with that name, as "WAVE" or "WAV".
            HRSRC resource = FindResourceA(NULL, strFileName, "WAVE");
            if (resource == NULL)
            {
                resource = FindResourceA(NULL, strFileName, "WAV");
            }
            if (resource == NULL)
            {
                // A missing file still returns S_OK. Callers learn of the failure only through
                // GetSize() == 0.
                return S_OK;
            }
            HGLOBAL handle = LoadResource(NULL, resource);
            DWORD size = SizeofResource(NULL, resource);
            void *bytes = handle ? LockResource(handle) : NULL;
            if (bytes == NULL || size == 0)
            {
                return S_OK;
            }
            // The resource bytes are copied into a buffer the reader owns. The memory file reads
            // from this copy until Close frees it.
            m_pResourceBuffer = new BYTE[size];
            memcpy(m_pResourceBuffer, bytes, size);
            MMIOINFO memoryFile = {};
            memoryFile.fccIOProc = FOURCC_MEM;
            memoryFile.cchBuffer = (LONG)size;
            memoryFile.pchBuffer = (HPSTR)m_pResourceBuffer;
            m_hmmio = mmioOpenA(NULL, &memoryFile, MMIO_ALLOCBUF | MMIO_READ);
            if (m_hmmio == NULL)
            {
                return S_OK;
            }
        }
        if (FAILED(ReadHeader()))
        {
            // The handle is closed when the header is bad, and S_OK is returned with size 0.
            Close();
            return S_OK;
        }
        if (FAILED(Seek()))
        {
            return S_OK;
        }
        // The data chunk's size, for example 44100 bytes, becomes the size the sound buffer is
        // created with. m_ck.cksize then counts down in Read, but m_dwSize does not.
        m_dwSize = m_ck.cksize;
        return S_OK;
    }

    // Any flags other than WAVEFILE_READ take this writing path.
    if (strFileName == NULL || pwfx == NULL)
    {
        return E_INVALIDARG;
    }
    m_hmmio = mmioOpenA((LPSTR)strFileName, NULL, MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
    if (m_hmmio == NULL)
    {
        return E_FAIL;
    }
    delete[] (BYTE *)m_pwfx;
    // For PCM only the fixed struct is copied and the caller's cbSize is ignored. Otherwise cbSize
    // extra bytes follow, so a cbSize of 32 copies sizeof(WAVEFORMATEX) + 32 bytes.
    DWORD formatSize = sizeof(WAVEFORMATEX) + (pwfx->wFormatTag == WAVE_FORMAT_PCM ? 0 : pwfx->cbSize);
    m_pwfx = (WAVEFORMATEX *)new BYTE[formatSize];
    memcpy(m_pwfx, pwfx, formatSize);
    if (pwfx->wFormatTag == WAVE_FORMAT_PCM)
    {
        m_pwfx->cbSize = 0;
    }
    HRESULT hr = WriteHeader();
    if (FAILED(hr))
    {
        // When the header cannot be written, the handle is closed so Write and Close reject
        // further use.
        mmioClose(m_hmmio, 0);
        m_hmmio = NULL;
    }
    return hr;
}

HRESULT CWavReader::OpenFromMemory(BYTE *pbData, ULONG ulDataSize, WAVEFORMATEX *pwfx, DWORD dwFlags)
{
    if (dwFlags != WAVEFILE_READ)
    {
        return E_NOTIMPL;
    }
    // A format this reader owns is freed before the caller's is borrowed. From here on the
    // destructor leaves m_pwfx alone.
    if (!m_bIsReadingFromMemory)
    {
        delete[] (BYTE *)m_pwfx;
    }
    m_dwFlags = dwFlags;
    m_pwfx = pwfx;
    m_ulDataSize = ulDataSize;
    m_pbData = pbData;
    m_pbDataCur = pbData;
    m_bIsReadingFromMemory = true;
    m_dwSize = ulDataSize;
    return S_OK;
}

HRESULT CWavReader::ReadHeader()
{
    // A descend with no parent reads the outermost chunk, which must be "RIFF" with the form type
    // "WAVE".
    if (mmioDescend(m_hmmio, &m_ckRiff, NULL, 0) != 0 || m_ckRiff.ckid != FOURCC_RIFF ||
        m_ckRiff.fccType != kWave)
    {
        return E_FAIL;
    }
    MMCKINFO ckIn = {};
    ckIn.ckid = kFormat;
    // MMIO_FINDCHUNK searches only inside the RIFF chunk. The "fmt " chunk must hold at least the
    // PCM part of the format.
    if (mmioDescend(m_hmmio, &ckIn, &m_ckRiff, MMIO_FINDCHUNK) != 0 || ckIn.cksize < sizeof(PCMWAVEFORMAT))
    {
        return E_FAIL;
    }
    PCMWAVEFORMAT pcm;
    if (mmioRead(m_hmmio, (HPSTR)&pcm, sizeof(pcm)) != sizeof(pcm))
    {
        return E_FAIL;
    }
    if (pcm.wf.wFormatTag == WAVE_FORMAT_PCM)
    {
        m_pwfx = (WAVEFORMATEX *)new BYTE[sizeof(WAVEFORMATEX)];
        // Only the PCM part is read from the file, and the rest of the WAVEFORMATEX is filled with
        // cbSize 0.
        memcpy(m_pwfx, &pcm, sizeof(pcm));
        m_pwfx->cbSize = 0;
    }
    else
    {
        WORD extraBytes = 0;
        // The WORD after the PCM part is cbSize. For example, a 20-byte "fmt " chunk allows 2
        // extra bytes (18 + 2 = 20 in the Windows layout) but not 4.
        if (mmioRead(m_hmmio, (HPSTR)&extraBytes, sizeof(WORD)) != sizeof(WORD) ||
            (DWORD)sizeof(WAVEFORMATEX) + extraBytes > ckIn.cksize)
        {
            return E_FAIL; // the extra bytes must lie inside the "fmt " chunk
        }
        m_pwfx = (WAVEFORMATEX *)new BYTE[sizeof(WAVEFORMATEX) + extraBytes];
        memcpy(m_pwfx, &pcm, sizeof(pcm));
        m_pwfx->cbSize = extraBytes;
        if (mmioRead(m_hmmio, (HPSTR)m_pwfx + sizeof(WAVEFORMATEX), extraBytes) != extraBytes)
        {
            delete[] (BYTE *)m_pwfx;
            m_pwfx = nullptr;
            return E_FAIL;
        }
    }
    // Ascending leaves the file position after "fmt ". Seek repositions anyway before it searches
    // for "data".
    if (mmioAscend(m_hmmio, &ckIn, 0) != 0)
    {
        delete[] (BYTE *)m_pwfx;
        m_pwfx = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CWavReader::Seek()
{
    if (m_bIsReadingFromMemory)
    {
        m_pbDataCur = m_pbData;
        return S_OK;
    }
    if (m_hmmio == NULL || m_dwFlags != WAVEFILE_READ)
    {
        return CO_E_NOTINITIALIZED;
    }
    // dwDataOffset points at the form type, so adding sizeof(FOURCC) skips "WAVE" and lands on the
    // first subchunk. The search for "data" then starts there.
    if (mmioSeek(m_hmmio, (LONG)(m_ckRiff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1)
    {
        return E_FAIL;
    }
    m_ck.ckid = kData;
    // A fresh descend refills m_ck.cksize with the full data size. This is what lets a lost buffer
    // be refilled from the first sample again.
    if (mmioDescend(m_hmmio, &m_ck, &m_ckRiff, MMIO_FINDCHUNK) != 0)
    {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CWavReader::Read(BYTE *pBuffer, DWORD dwSizeToRead, DWORD *pdwSizeRead)
{
    if (pBuffer == NULL || pdwSizeRead == NULL)
    {
        return E_INVALIDARG;
    }
    *pdwSizeRead = 0;
    if (m_bIsReadingFromMemory)
    {
        if (m_pbDataCur == NULL)
        {
            return CO_E_NOTINITIALIZED;
        }
        // For example, with 1000 bytes of data, the cursor at 800 and 500 requested, left is 200
        // and only 200 bytes are copied.
        ULONG left = m_ulDataSize - (ULONG)(m_pbDataCur - m_pbData);
        DWORD count = dwSizeToRead < left ? dwSizeToRead : left;
        memcpy(pBuffer, m_pbDataCur, count);
        m_pbDataCur += count;
        *pdwSizeRead = count;
        return S_OK;
    }
    if (m_hmmio == NULL || m_dwFlags != WAVEFILE_READ)
    {
        return CO_E_NOTINITIALIZED;
    }
    MMIOINFO info;
    if (mmioGetInfo(m_hmmio, &info, 0) != 0)
    {
        return E_FAIL;
    }
    // The request is clamped to the bytes left in the chunk, and the count is taken off before
    // copying. With cksize 300 and 1000 requested, 300 are read, and the next Read returns 0.
    DWORD count = dwSizeToRead < m_ck.cksize ? dwSizeToRead : m_ck.cksize;
    m_ck.cksize -= count;
    DWORD done = 0;
    for (; done < count; done++)
    {
        if (info.pchNext == info.pchEndRead)
        {
            // When the I/O buffer runs dry, mmioAdvance refills it. If the file ends first, done
            // stays below count and only done is reported.
            if (mmioAdvance(m_hmmio, &info, MMIO_READ) != 0 || info.pchNext == info.pchEndRead)
            {
                break;
            }
        }
        pBuffer[done] = (BYTE)*info.pchNext++;
    }
    // mmioSetInfo hands the advanced pointer back to mmio, so the next Read continues where this
    // one stopped.
    if (mmioSetInfo(m_hmmio, &info, 0) != 0)
    {
        return E_FAIL;
    }
    *pdwSizeRead = done;
    return S_OK;
}

HRESULT CWavReader::WriteHeader()
{
    m_ckRiff.fccType = kWave;
    m_ckRiff.cksize = 0;
    // The RIFF size starts at 0, and the mmioAscend in Close writes the real size.
    if (mmioCreateChunk(m_hmmio, &m_ckRiff, MMIO_CREATERIFF) != 0)
    {
        return E_FAIL;
    }
    MMCKINFO ck = {};
    ck.ckid = kFormat;
    ck.cksize = sizeof(PCMWAVEFORMAT);
    if (mmioCreateChunk(m_hmmio, &ck, 0) != 0)
    {
        return E_FAIL;
    }
    // PCM writes only the fixed PCM fields. Other formats write the whole WAVEFORMATEX plus its
    // cbSize extra bytes, and mmioAscend then writes the chunk size that was actually used.
    LONG formatBytes = m_pwfx->wFormatTag == WAVE_FORMAT_PCM ? (LONG)sizeof(PCMWAVEFORMAT)
                                                             : (LONG)(sizeof(WAVEFORMATEX) + m_pwfx->cbSize);
    if (mmioWrite(m_hmmio, (const char *)m_pwfx, formatBytes) != formatBytes || mmioAscend(m_hmmio, &ck, 0) != 0)
    {
        return E_FAIL;
    }
    if (m_pwfx->wFormatTag != WAVE_FORMAT_PCM)
    {
        // Compressed data carries its sample count, filled in at Close.
        MMCKINFO fact = {};
        fact.ckid = kFact;
        fact.cksize = 0;
        // -1 is written as a placeholder sample count, which Close overwrites.
        DWORD samples = (DWORD)-1;
        if (mmioCreateChunk(m_hmmio, &fact, 0) != 0 ||
            mmioWrite(m_hmmio, (const char *)&samples, sizeof(samples)) != sizeof(samples) ||
            mmioAscend(m_hmmio, &fact, 0) != 0)
        {
            return E_FAIL;
        }
    }
    m_ck.ckid = kData;
    m_ck.cksize = 0;
    // The data chunk is left open, and m_mmioinfoOut takes over mmio's buffer so that Write can
    // store bytes into it directly.
    if (mmioCreateChunk(m_hmmio, &m_ck, 0) != 0 || mmioGetInfo(m_hmmio, &m_mmioinfoOut, 0) != 0)
    {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CWavReader::Write(UINT nSizeToWrite, BYTE *pbSrcData, UINT *pnSizeWrote)
{
    if (m_bIsReadingFromMemory || m_hmmio == NULL || m_dwFlags != WAVEFILE_WRITE)
    {
        return E_NOTIMPL;
    }
    if (pbSrcData == NULL || pnSizeWrote == NULL)
    {
        return E_INVALIDARG;
    }
    *pnSizeWrote = 0;
    for (UINT i = 0; i < nSizeToWrite; i++)
    {
        if (m_mmioinfoOut.pchNext == m_mmioinfoOut.pchEndWrite)
        {
            m_mmioinfoOut.dwFlags |= MMIO_DIRTY;
            // When the buffer is full it is marked dirty, and mmioAdvance writes it out and gives
            // Write fresh space. On failure, *pnSizeWrote holds the bytes already stored.
            if (mmioAdvance(m_hmmio, &m_mmioinfoOut, MMIO_WRITE) != 0)
            {
                return E_FAIL;
            }
        }
        *m_mmioinfoOut.pchNext++ = (char)pbSrcData[i];
        (*pnSizeWrote)++;
    }
    return S_OK;
}

HRESULT CWavReader::Close()
{
    // For a reader, only the handle and the resource copy are released. The format and size stay
    // until the reader is destroyed or reopened.
    if (m_dwFlags == WAVEFILE_READ)
    {
        if (m_hmmio != NULL)
        {
            mmioClose(m_hmmio, 0);
            m_hmmio = NULL;
        }
        delete[] m_pResourceBuffer;
        m_pResourceBuffer = nullptr;
        return S_OK;
    }
    if (m_hmmio == NULL)
    {
        return CO_E_NOTINITIALIZED;
    }
    HRESULT hr = S_OK;
    // The buffered output is flushed, then the data and RIFF chunks are ascended so their real
    // sizes are written. The file is then reread from the start to find "fact".
    m_mmioinfoOut.dwFlags |= MMIO_DIRTY;
    if (mmioSetInfo(m_hmmio, &m_mmioinfoOut, 0) != 0 || mmioAscend(m_hmmio, &m_ck, 0) != 0 ||
        mmioAscend(m_hmmio, &m_ckRiff, 0) != 0 || mmioSeek(m_hmmio, 0, SEEK_SET) == -1 ||
        mmioDescend(m_hmmio, &m_ckRiff, NULL, 0) != 0)
    {
        hr = E_FAIL;
    }
    else
    {
        MMCKINFO fact = {};
        fact.ckid = kFact;
        if (mmioDescend(m_hmmio, &fact, &m_ckRiff, MMIO_FINDCHUNK) == 0)
        {
            DWORD samples = 0;
            // The result of the "fact" update is not checked, so hr stays S_OK once the chunk
            // sizes have been written.
            mmioWrite(m_hmmio, (const char *)&samples, sizeof(samples));
            mmioAscend(m_hmmio, &fact, 0);
        }
        mmioAscend(m_hmmio, &m_ckRiff, 0);
    }
    mmioClose(m_hmmio, 0);
    m_hmmio = NULL;
    return hr;
}
