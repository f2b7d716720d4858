// music_objects.h - the DirectMusic objects: segments made by the loader
// and the performance that plays them through the sequencer.
#ifndef PLATFORM_DMUSIC_MUSIC_OBJECTS_H
#define PLATFORM_DMUSIC_MUSIC_OBJECTS_H

#include <atomic>
#include <memory>
#include <string>

#include "midi_file.h"
#include "platform/dmusic.h"

namespace dmusic {

class Segment : public IDirectMusicSegment8 {
public:
    Segment(std::shared_ptr<const MidiSequence> sequence, std::string name);

    HRESULT QueryInterface(REFIID riid, void **ppvObject) override;
    ULONG AddRef() override { return ++references; }
    ULONG Release() override;
    HRESULT SetRepeats(DWORD dwRepeats) override;
    HRESULT Download(IUnknown *pAudioPath) override;

    std::shared_ptr<const MidiSequence> sequence;
    std::string name;
    DWORD repeats = 0;

private:
    std::atomic<ULONG> references{1};
};

IDirectMusicLoader8 *NewLoader();
IDirectMusicPerformance8 *NewPerformance();

} // namespace dmusic

#endif
