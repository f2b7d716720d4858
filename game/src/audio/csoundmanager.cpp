// csoundmanager.cpp - DirectSound at the priority level and one buffer per
// sound effect, made to the exact size of its WAV data. A file that cannot
// be read leaves its slot empty, and playing an empty slot does nothing.
#include "audio/csoundmanager.h"

#include <cstdio>
#include <string>

#include "common/diskname.h"
#include "platform/path.h"

#include "audio/csoundbuffer.h"
#include "audio/cwavreader.h"

namespace
{

// The order matches SoundId, so an id indexes its own name here; for example SOUND_WIN (5) becomes
// the file "sound\Effect\win.WAV" in CreateSounds.
const char *const kSoundNames[SOUND_COUNT] = {
    "Pig_Shit",     "Tree_Absorb",  "Tree_Grow",      "Stone_Fly",         "Stone_Land",
    "win",          "Lose",         "Time_Under5",    "TreeFolk_Step",     "TreeFolk_Swing_Under45",
    "TreeFolk_Swing_Over45", "Fruit_Fly", "Fruit_Change", "CenterTree_Get", "Logo",
    "Mouse_Cursor", "Title_Click",  "Shake_Fruit",    "Fruit_Terminate"};

} // namespace

CSoundManager::CSoundManager() : m_pDS(nullptr), m_apSounds()
{
}

CSoundManager::~CSoundManager()
{
    // The sounds hold buffers of this DirectSound object: they go first.
    DeleteSounds();
    if (m_pDS)
    {
        m_pDS->Release();
        m_pDS = nullptr;
    }
}

HRESULT CSoundManager::Init(HWND hWnd, DWORD dwCoopLevel)
{
    // When Init runs again, the old sounds are deleted before the old DirectSound object is
    // released, because their buffers belong to that object.
    if (m_pDS)
    {
        DeleteSounds();
        m_pDS->Release();
        m_pDS = nullptr;
    }
    if (FAILED(DirectSoundCreate8(NULL, &m_pDS, NULL)))
    {
        // If DirectSound cannot be created, no sound is loaded, so every slot stays null and Play
        // finds nothing to play.
        return S_OK;
    }
    if (FAILED(m_pDS->SetCooperativeLevel(hWnd, dwCoopLevel)))
    {
        // m_pDS stays set here, but CreateSounds is never reached, so all slots stay empty.
        return S_OK;
    }
    CreateSounds();
    return S_OK;
}

namespace
{
// A sound effect that will not play is told on standard error, with why.
void ReportUnreadableSound(const char *file, HRESULT hr)
{
    // CreateSound keeps E_FAIL when the reader reports size 0, so only that case is reported as a
    // file problem. Any other code is printed as the DirectSound error.
    if (hr != E_FAIL)
    {
        fprintf(stderr, "PiloTumbo: sound effect \"%s\" cannot be played (DirectSound error 0x%08X)\n",
                DiskName(file).c_str(), (unsigned)hr);
        return;
    }
    // The file is opened only to tell a missing file from a malformed one, and it is closed at
    // once.
    FILE *present = PlatformFopen(file, "rb");
    if (present)
    {
        fclose(present);
    }
    fprintf(stderr, "PiloTumbo: sound effect \"%s\" cannot be read: %s\n", DiskName(file).c_str(),
            present ? "it is not a whole RIFF WAVE file (damaged or cut short)" : "the file is missing");
}
} // namespace

HRESULT CSoundManager::CreateSounds()
{
    for (int id = 0; id < SOUND_COUNT; id++)
    {
        std::string file = std::string("sound\\Effect\\") + kSoundNames[id] + ".WAV";
        // Each effect gets one buffer that allows volume control, which Play needs for the volume
        // it passes.
        HRESULT hr = CreateSound(&m_apSounds[id], file.c_str(), DSBCAPS_CTRLVOLUME, GUID_NULL, 1);
        if (FAILED(hr))
        {
            ReportUnreadableSound(file.c_str(), hr);
        }
    }
    return S_OK;
}

HRESULT CSoundManager::CreateSound(CSoundBuffer **ppSound, LPCSTR strWaveFileName, DWORD dwCreationFlags,
                                   GUID guid3DAlgorithm, DWORD dwNumBuffers)
{
    if (m_pDS == nullptr)
    {
        return CO_E_NOTINITIALIZED;
    }
    if (strWaveFileName == NULL || ppSound == NULL || dwNumBuffers < 1)
    {
        return E_INVALIDARG;
    }
    // The () value-initializes every entry to null, so the cleanup below releases only the buffers
    // that were actually created.
    LPDIRECTSOUNDBUFFER *buffers = new LPDIRECTSOUNDBUFFER[dwNumBuffers]();
    CWavReader *reader = new CWavReader();
    HRESULT result = S_OK;
    // hr starts as a failure, so a reader that reports size 0 skips buffer creation and takes the
    // cleanup path, returning E_FAIL.
    HRESULT hr = E_FAIL;

    reader->Open(strWaveFileName, NULL, WAVEFILE_READ);
    if (reader->GetSize() != 0)
    {
        // The record holds a pointer: its size is this platform's.
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof(DSBUFFERDESC);
        desc.dwFlags = dwCreationFlags;
        // The buffer is exactly as large as the WAV's data chunk, so one fill holds the whole
        // effect.
        desc.dwBufferBytes = reader->GetSize();
        desc.lpwfxFormat = reader->GetFormat();
        desc.guid3DAlgorithm = guid3DAlgorithm;
        hr = m_pDS->CreateSoundBuffer(&desc, &buffers[0], NULL);
        // DS_NO_VIRTUALIZATION is a success code. It is kept in result so the caller still sees it
        // after the extra buffers are made.
        if (hr == DS_NO_VIRTUALIZATION)
        {
            result = DS_NO_VIRTUALIZATION;
        }
        for (DWORD i = 1; SUCCEEDED(hr) && i < dwNumBuffers; i++)
        {
            // A buffer created with effects control gets its own fresh buffer. Other buffers are
            // duplicates that share the first buffer's sample data.
            if (dwCreationFlags & DSBCAPS_CTRLFX)
            {
                hr = m_pDS->CreateSoundBuffer(&desc, &buffers[i], NULL);
            }
            else
            {
                hr = m_pDS->DuplicateSoundBuffer(buffers[0], &buffers[i]);
            }
        }
    }
    if (FAILED(hr))
    {
        for (DWORD i = 0; i < dwNumBuffers; i++)
        {
            if (buffers[i])
            {
                buffers[i]->Release();
            }
        }
        delete[] buffers;
        delete reader;
        return hr;
    }
    *ppSound = new CSoundBuffer(buffers, reader->GetSize(), dwNumBuffers, reader, dwCreationFlags);
    delete[] buffers;
    return result;
}

CSoundBuffer *CSoundManager::GetSound(int id) const
{
    // Returns null for an id outside the table and also for a slot whose file failed to load.
    return id >= 0 && id < SOUND_COUNT ? m_apSounds[id] : nullptr;
}

void CSoundManager::Play(int id)
{
    if (CSoundBuffer *sound = GetSound(id))
    {
        // -500 is in DirectSound's hundredths of a decibel. Priority, flags and pan are passed as
        // 0.
        sound->Play(0, 0, -500, -1, 0);
    }
}

void CSoundManager::Stop(int id)
{
    if (CSoundBuffer *sound = GetSound(id))
    {
        sound->Reset();
        sound->Stop();
    }
}

// The format is set on the primary buffer, which DirectSound lets a program change only at a
// cooperative level of at least priority.
HRESULT CSoundManager::SetPrimaryFormat(DWORD dwPrimaryChannels, DWORD dwPrimaryFreq, DWORD dwPrimaryBitRate)
{
    if (m_pDS == nullptr)
    {
        return CO_E_NOTINITIALIZED;
    }
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(DSBUFFERDESC);
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    LPDIRECTSOUNDBUFFER primary = NULL;
    HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &primary, NULL);
    if (FAILED(hr))
    {
        return hr;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = (WORD)dwPrimaryChannels;
    format.nSamplesPerSec = dwPrimaryFreq;
    format.wBitsPerSample = (WORD)dwPrimaryBitRate;
    // Bytes per sample times channels. For example, 2 channels at 16 bits gives 16/8*2 = 4 bytes
    // per frame, and at 22050 Hz nAvgBytesPerSec becomes 4*22050 = 88200.
    format.nBlockAlign = (WORD)(format.wBitsPerSample / 8 * format.nChannels);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    hr = primary->SetFormat(&format);
    primary->Release();
    return hr;
}

void CSoundManager::DeleteSounds()
{
    for (CSoundBuffer *&sound : m_apSounds)
    {
        delete sound;
        // Nulling each slot lets Init and the destructor both call this without deleting a sound
        // twice.
        sound = nullptr;
    }
}
