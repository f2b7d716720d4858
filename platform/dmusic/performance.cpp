// performance.cpp - the DirectMusic performance: InitAudio starts the
// synthesiser on the shared output; segments play, queue and stop through
// the sequencer, and the master volume scales it.
#include <cstring>
#include <memory>

#include "../dsound/mixer.h"
#include "music_objects.h"
#include "sequencer.h"

namespace dmusic {

namespace {

// The sequencer exists only between InitAudio and CloseDown, and play and stop return
// DMUS_E_NOT_INIT outside that window. The master volume is kept either way and applied whenever a
// sequencer is made.
class Performance : public IDirectMusicPerformance8 {
public:
    HRESULT QueryInterface(REFIID, void **ppvObject) override
    {
        if (ppvObject)
            *ppvObject = NULL;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override
    {
        ULONG left = --references;
        if (left == 0) {
            audio::Log("Release performance");
            delete this;
        }
        return left;
    }

    HRESULT InitAudio(IDirectMusic **ppDirectMusic, IDirectSound **ppDirectSound, HWND, DWORD dwDefaultPathType,
                      DWORD dwPChannelCount, DWORD dwFlags, DMUS_AUDIOPARAMS *) override
    {
        // Both pointers may be null. Only a pointer that already holds an object is refused.
        if ((ppDirectMusic && *ppDirectMusic) || (ppDirectSound && *ppDirectSound))
            return E_INVALIDARG; // only the performance's own objects
        audio::Log("InitAudio %u %u 0x%X", dwDefaultPathType, dwPChannelCount, dwFlags);
        // A second InitAudio keeps the running sequencer and only applies the volume again.
        if (!sequencer)
            sequencer.reset(new Sequencer);
        sequencer->SetMasterVolume(volume);
        return S_OK;
    }

    HRESULT PlaySegmentEx(IUnknown *pSource, WCHAR *, IUnknown *, DWORD dwFlags, LONGLONG, IDirectMusicSegmentState **ppSegmentState,
                          IUnknown *, IUnknown *) override
    {
        if (ppSegmentState)
            *ppSegmentState = NULL;
        // The dynamic_cast fails for null and for any object that is not a Segment, giving
        // E_POINTER even before initialisation.
        auto *segment = dynamic_cast<Segment *>(pSource);
        if (!segment)
            return E_POINTER;
        if (!sequencer)
            return DMUS_E_NOT_INIT;
        audio::Log("PlaySegmentEx %s 0x%X", segment->name.c_str(), dwFlags);
        // The request copies the segment's current repeat count, so a later SetRepeats does not
        // change a piece already handed over. The segment pointer becomes the owner that Stop
        // matches against.
        sequencer->Play(PlayRequest{segment, segment->sequence, segment->name, segment->repeats},
                        (dwFlags & DMUS_SEGF_QUEUE) != 0);
        return S_OK;
    }

    HRESULT Stop(IDirectMusicSegment *pSegment, IDirectMusicSegmentState *, MUSIC_TIME mtTime, DWORD dwFlags) override
    {
        auto *segment = dynamic_cast<Segment *>(pSegment);
        // A null segment stops everything. A non-null segment that is not ours is refused.
        if (pSegment && !segment)
            return E_POINTER;
        if (!sequencer)
            return DMUS_E_NOT_INIT;
        audio::Log("Stop %s %d 0x%X", segment ? segment->name.c_str() : "all", mtTime, dwFlags);
        sequencer->Stop(segment);
        return S_OK;
    }

    HRESULT SetGlobalParam(REFGUID rguidType, void *pParam, DWORD dwSize) override
    {
        if (!pParam)
            return E_POINTER;
        if (rguidType != GUID_PerfMasterVolume)
            return DMUS_E_TYPE_UNSUPPORTED;
        if (dwSize != sizeof(LONG))
            return E_INVALIDARG;
        LONG value;
        // memcpy reads the LONG without assuming that pParam is aligned for it.
        memcpy(&value, pParam, sizeof(value));
        audio::Log("SetGlobalParam MasterVolume %d", value);
        // Values out of range are clamped rather than refused: anything below DMUS_VOLUME_MIN is
        // stored as DMUS_VOLUME_MIN.
        volume = value < DMUS_VOLUME_MIN ? DMUS_VOLUME_MIN : value > DMUS_VOLUME_MAX ? DMUS_VOLUME_MAX : value;
        if (sequencer)
            sequencer->SetMasterVolume(volume);
        return S_OK;
    }

    HRESULT CloseDown() override
    {
        audio::Log("CloseDown");
        // Destroying the sequencer removes it from the mixer and releases the output. A later
        // InitAudio makes a new one.
        sequencer.reset();
        return S_OK;
    }

private:
    // Being private, the destructor can run only through Release.
    ~Performance() override = default;
    std::atomic<ULONG> references{1};
    std::unique_ptr<Sequencer> sequencer;
    // Stays 0 until SetGlobalParam sets it.
    LONG volume = 0;
};

} // namespace

IDirectMusicPerformance8 *NewPerformance() { return new Performance; }

} // namespace dmusic
