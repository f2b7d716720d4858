// dmusic.h - DirectMusic through COM as the game uses it: the loader that
// reads MIDI files into segments, and the performance that plays, queues
// and stops them at a master volume. Music is rendered by a software
// synthesiser into the output the sound buffers share (platform/dmusic/).
#ifndef PLATFORM_DMUSIC_H
#define PLATFORM_DMUSIC_H

#include "platform/wintypes.h"

typedef LONG MUSIC_TIME;
typedef LONGLONG REFERENCE_TIME;

// COM creation of the DirectMusic loader and performance.
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#ifndef REGDB_E_CLASSNOTREG
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154u)
#endif
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID *ppv);

extern const CLSID CLSID_DirectMusicLoader;
extern const CLSID CLSID_DirectMusicPerformance;
extern const CLSID CLSID_DirectMusicSegment;
extern const IID IID_IDirectMusicLoader8;
extern const IID IID_IDirectMusicPerformance8;
extern const IID IID_IDirectMusicSegment8;
extern const GUID GUID_DirectMusicAllTypes;
extern const GUID GUID_PerfMasterVolume;

// Result codes.
#define DMUS_E_NOT_INIT ((HRESULT)0x88781182u)
#define DMUS_E_LOADER_FAILEDOPEN ((HRESULT)0x88781197u)
#define DMUS_E_LOADER_BADPATH ((HRESULT)0x887811A0u)
#define DMUS_E_UNSUPPORTED_STREAM ((HRESULT)0x887811A3u)
#define DMUS_E_TYPE_UNSUPPORTED ((HRESULT)0x88781188u)
// The stand-in's own, outside DirectMusic's codes: a file holding more than
// any piece (over 16 MB, or over a million events), refused before it costs
// the loader more time or memory.
#define DMUS_E_LOADER_TOOLARGE ((HRESULT)0x887812F0u)

#define DMUS_APATH_SHARED_STEREOPLUSREVERB 1
#define DMUS_APATH_DYNAMIC_3D 6
#define DMUS_APATH_DYNAMIC_MONO 7
#define DMUS_APATH_DYNAMIC_STEREO 8
#define DMUS_AUDIOF_ALL 0x3F

#define DMUS_SEGF_REFTIME 0x40
#define DMUS_SEGF_SECONDARY 0x80
#define DMUS_SEGF_QUEUE 0x100
#define DMUS_SEGF_CONTROL 0x200
#define DMUS_SEG_REPEAT_INFINITE 0xFFFFFFFF

// Hundredths of a decibel.
#define DMUS_VOLUME_MIN (-20000)
#define DMUS_VOLUME_MAX 2000

struct IDirectMusic;
struct IDirectSound;
struct IDirectMusicSegmentState;
struct DMUS_AUDIOPARAMS;

struct IDirectMusicSegment : public IUnknown {
    // The piece plays 1 + dwRepeats times; DMUS_SEG_REPEAT_INFINITE without end.
    virtual HRESULT SetRepeats(DWORD dwRepeats) = 0;
};

struct IDirectMusicSegment8 : public IDirectMusicSegment {
    // pAudioPath: the performance the segment will play on.
    virtual HRESULT Download(IUnknown *pAudioPath) = 0;
};

struct IDirectMusicPerformance8 : public IUnknown {
    virtual HRESULT InitAudio(IDirectMusic **ppDirectMusic, IDirectSound **ppDirectSound, HWND hWnd,
                              DWORD dwDefaultPathType, DWORD dwPChannelCount, DWORD dwFlags,
                              DMUS_AUDIOPARAMS *pParams) = 0;
    // With DMUS_SEGF_QUEUE the piece waits for the one playing to end.
    virtual HRESULT PlaySegmentEx(IUnknown *pSource, WCHAR *pwzSegmentName, IUnknown *pTransition, DWORD dwFlags,
                                  LONGLONG i64StartTime, IDirectMusicSegmentState **ppSegmentState,
                                  IUnknown *pFrom, IUnknown *pAudioPath) = 0;
    // pSegment NULL stops everything; sounds stop at once.
    virtual HRESULT Stop(IDirectMusicSegment *pSegment, IDirectMusicSegmentState *pSegmentState, MUSIC_TIME mtTime,
                         DWORD dwFlags) = 0;
    // GUID_PerfMasterVolume: a LONG in hundredths of a decibel.
    virtual HRESULT SetGlobalParam(REFGUID rguidType, void *pParam, DWORD dwSize) = 0;
    virtual HRESULT CloseDown() = 0;
};

struct IDirectMusicLoader8 : public IUnknown {
    // Relative file names are looked up below this folder ("" is the
    // working directory).
    virtual HRESULT SetSearchDirectory(REFGUID rguidClass, WCHAR *pwzPath, BOOL fClear) = 0;
    // Reads a Standard MIDI File (formats 0 and 1) into a segment.
    virtual HRESULT LoadObjectFromFile(REFGUID rguidClassID, REFIID iidInterfaceID, WCHAR *pwzFilePath,
                                       void **ppObject) = 0;
};

#endif
