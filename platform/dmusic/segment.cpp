// segment.cpp - a segment: a piece read from a MIDI file and how often it
// repeats.
#include "../dsound/mixer.h"
#include "music_objects.h"

namespace dmusic {

Segment::Segment(std::shared_ptr<const MidiSequence> sequence, std::string name)
    : sequence(std::move(sequence)), name(std::move(name))
{
}

HRESULT Segment::QueryInterface(REFIID riid, void **ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    *ppvObject = NULL;
    if (riid != IID_IDirectMusicSegment8)
        return E_NOINTERFACE;
    AddRef();
    *ppvObject = static_cast<IDirectMusicSegment8 *>(this);
    return S_OK;
}

ULONG Segment::Release()
{
    ULONG left = --references;
    if (left == 0) {
        audio::Log("Release segment %s", name.c_str());
        delete this;
    }
    return left;
}

HRESULT Segment::SetRepeats(DWORD dwRepeats)
{
    audio::Log("SetRepeats %s 0x%X", name.c_str(), dwRepeats);
    repeats = dwRepeats;
    return S_OK;
}

HRESULT Segment::Download(IUnknown *pAudioPath)
{
    if (!pAudioPath)
        return E_POINTER;
    audio::Log("Download %s", name.c_str());
    return S_OK; // the synthesiser holds every General MIDI instrument already
}

} // namespace dmusic
