// cmusicmanager.cpp - DirectMusic's loader and performance, the seven
// segments set to repeat without end, and play, stop and master volume. The
// first file that does not load ends loading and closes the performance, so
// the game runs on without music; a line on standard error names the file.
#include "audio/cmusicmanager.h"

#include <cstdio>
#include <cwchar>

#include "common/diskname.h"
#include "platform/win32.h"

namespace
{

// Indexed by MusicId, so the order must follow the enum; the paths are relative to the working
// folder.
const wchar_t *const kMusicFiles[MUSIC_COUNT] = {
    L"Sound\\Title.mid", L"Sound\\Credit.mid", L"Sound\\InGame_5x5.mid", L"Sound\\InGame_7x7.mid",
    L"Sound\\Room.mid",  L"Sound\\Score.mid",  L"Sound\\Opening.mid"};

// Why a piece did not load, in words.
const char *LoadFailureInWords(HRESULT hr)
{
    // Known loader codes get their own words; any other code falls to the general one.
    switch (hr)
    {
    case DMUS_E_LOADER_FAILEDOPEN:
        return "the file is missing or cannot be read";
    case DMUS_E_LOADER_BADPATH:
        return "its path cannot be found";
    case DMUS_E_UNSUPPORTED_STREAM:
        return "it is not a MIDI file that can be played (damaged or cut short)";
    case DMUS_E_LOADER_TOOLARGE:
        return "it holds more than any tune, over 16 MB or over a million events";
    case E_OUTOFMEMORY:
        return "out of memory";
    default:
        return "the loader failed";
    }
}

// One piece that does not load silences all seven: the line says which.
void ReportUnloadable(const wchar_t *file, HRESULT hr)
{
    // The code is printed as eight hex digits, e.g. E_OUTOFMEMORY as 0x8007000E.
    fprintf(stderr, "PiloTumbo: music \"%s\" cannot be loaded (DirectMusic error 0x%08X: %s); the game plays without "
                    "music\n",
            DiskName(file).c_str(), (unsigned)hr, LoadFailureInWords(hr));
}

} // namespace

// m_apSegments() sets all seven to null, and m_iPreviousVolume starts at -1, so the first
// SetVolume with a performance returns -1.
CMusicManager::CMusicManager()
    : m_pLoader(nullptr), m_pPerformance(nullptr), m_apSegments(), m_iVolume(0), m_iPreviousVolume(-1)
{
}

bool CMusicManager::Init()
{
    // COM is set up on this thread before CoCreateInstance, and Destroy's CoUninitialize pairs
    // with it. A failed creation leaves its pointer null, which LoadAll then finds.
    CoInitialize(NULL);
    CoCreateInstance(CLSID_DirectMusicLoader, NULL, CLSCTX_INPROC, IID_IDirectMusicLoader8, (void **)&m_pLoader);
    CoCreateInstance(CLSID_DirectMusicPerformance, NULL, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                     (void **)&m_pPerformance);
    if (m_pPerformance)
    {
        // 128 performance channels, with a dynamic 3D audio path as the default path.
        m_pPerformance->InitAudio(NULL, NULL, NULL, DMUS_APATH_DYNAMIC_3D, 128, DMUS_AUDIOF_ALL, NULL);
    }
    // Files are found relative to the working directory.
    WCHAR searchPath[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, "", -1, searchPath, MAX_PATH);
    searchPath[MAX_PATH - 1] = 0;
    if (m_pLoader)
    {
        m_pLoader->SetSearchDirectory(GUID_DirectMusicAllTypes, searchPath, FALSE);
    }
    // Set before loading, so the volume is on the performance before any piece plays; m_iVolume
    // keeps it even if loading then fails.
    SetVolume(1000);
    return LoadAll();
}

bool CMusicManager::LoadAll()
{
    // Without either object nothing can load; Unload releases whichever one was made.
    if (m_pLoader == nullptr || m_pPerformance == nullptr)
    {
        Unload();
        return false;
    }
    for (int id = 0; id < MUSIC_COUNT; id++)
    {
        WCHAR file[MAX_PATH];
        // LoadObjectFromFile takes a non-const path, hence the writable copy.
        wcsncpy(file, kMusicFiles[id], MAX_PATH);
        HRESULT hr = m_pLoader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, file,
                                                   (void **)&m_apSegments[id]);
        if (FAILED(hr))
        {
            // Pieces loaded before the failing one stay in m_apSegments until Destroy; with the
            // performance gone, Play and Stop do nothing.
            ReportUnloadable(kMusicFiles[id], hr);
            m_apSegments[id] = nullptr;
            Unload();
            return false;
        }
        // Download sends the piece's instruments to the performance so it can sound; infinite
        // repeats make it loop until Stop.
        m_apSegments[id]->Download(m_pPerformance);
        m_apSegments[id]->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    }
    return true;
}

void CMusicManager::Unload()
{
    if (m_pPerformance)
    {
        // CloseDown comes before Release; the segments are left for Destroy.
        m_pPerformance->CloseDown();
        m_pPerformance->Release();
        m_pPerformance = nullptr;
    }
    if (m_pLoader)
    {
        m_pLoader->Release();
        m_pLoader = nullptr;
    }
}

IDirectMusicSegment8 *CMusicManager::Segment(int id) const
{
    // -1 or MUSIC_COUNT give null, which Play and Stop treat as nothing to do.
    return id >= 0 && id < MUSIC_COUNT ? m_apSegments[id] : nullptr;
}

void CMusicManager::Play(int id)
{
    IDirectMusicSegment8 *segment = Segment(id);
    if (m_pPerformance == nullptr || segment == nullptr)
    {
        return;
    }
    m_pPerformance->PlaySegmentEx(segment, NULL, NULL, DMUS_SEGF_QUEUE | DMUS_SEGF_CONTROL, 0, NULL, NULL, NULL);
}

void CMusicManager::Stop(int id)
{
    if (m_pPerformance == nullptr)
    {
        return;
    }
    if (id == -1)
    {
        // A null segment stops everything the performance plays.
        m_pPerformance->Stop(NULL, NULL, 0, 0);
        return;
    }
    if (IDirectMusicSegment8 *segment = Segment(id))
    {
        m_pPerformance->Stop(segment, NULL, 0, 0);
    }
}

int CMusicManager::SetVolume(int volume)
{
    // m_iVolume records every request, but m_iPreviousVolume only moves when a performance takes
    // the value. Example: Init's 1000 returns -1, and a later SetVolume(500) returns 1000.
    m_iVolume = volume;
    if (m_pPerformance == nullptr)
    {
        return -1;
    }
    int previous = m_iPreviousVolume;
    m_iPreviousVolume = volume;
    LONG value = volume;
    // The master volume is a LONG in hundredths of a decibel, so Init's 1000 is +10 dB.
    m_pPerformance->SetGlobalParam(GUID_PerfMasterVolume, &value, sizeof(value));
    return previous;
}

void CMusicManager::Destroy()
{
    // After Unload the performance and loader are already null, and only the segments remain to be
    // released.
    if (m_pPerformance)
    {
        m_pPerformance->CloseDown();
    }
    if (m_pLoader)
    {
        m_pLoader->Release();
        m_pLoader = nullptr;
    }
    if (m_pPerformance)
    {
        m_pPerformance->Release();
        m_pPerformance = nullptr;
    }
    for (IDirectMusicSegment8 *&segment : m_apSegments)
    {
        if (segment)
        {
            segment->Release();
            segment = nullptr;
        }
    }
    CoUninitialize();
}
