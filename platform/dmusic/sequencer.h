// sequencer.h - the music source of the mixer: a FluidSynth synthesiser (no
// driver, no player of its own) fed by a sequencer that hands it each MIDI
// event at its exact output frame while it renders, loops pieces at their
// end of track and starts queued pieces after the playing one.
#ifndef PLATFORM_DMUSIC_SEQUENCER_H
#define PLATFORM_DMUSIC_SEQUENCER_H

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../dsound/mixer.h"
#include "midi_file.h"

struct _fluid_synth_t;
struct _fluid_hashtable_t;

namespace dmusic {

// A piece as played: its events, its name for the log, and how often it
// repeats (0xFFFFFFFF: without end). owner tells whose segment it is.
struct PlayRequest {
    const void *owner;
    std::shared_ptr<const MidiSequence> sequence;
    std::string name;
    uint32_t repeats;
};

class Sequencer : public audio::Source {
public:
    // Events handed to the synthesiser in one block of output at most: some
    // forty times what a MIDI cable carries in a block of 1,024 frames, and
    // dispatched in a few milliseconds even when each is a note taking a
    // voice from the others. A larger burst (only a crafted file has one)
    // holds the piece's time still while the rest goes in over the next
    // blocks, so the audio thread keeps its pace and no stop, play or sound
    // waits long for the mixer lock.
    static constexpr size_t maxEventsPerMix = 1024;

    // Makes the synthesiser and joins the mixer.
    Sequencer();
    ~Sequencer() override;

    // With queue set and a piece playing, the request waits for its end;
    // otherwise it replaces what plays. The first call starts looking for a
    // sound font on a thread of its own.
    void Play(const PlayRequest &request, bool queue);
    // owner NULL: everything; otherwise that owner's pieces. Sounds stop at
    // once.
    void Stop(const void *owner);
    // Hundredths of a decibel.
    void SetMasterVolume(long volume);

    void Mix(float *stereo, int frames) override;

private:
    struct Current {
        PlayRequest request;
        size_t next = 0;   // next event
        uint64_t frame = 0; // position in the piece
        uint32_t played = 0; // repeats done
    };
    void StartLocked(const PlayRequest &request);
    void Render(float *stereo, int frames);
    void Dispatch(const MidiEvent &event, uint64_t outputFrame);

    _fluid_hashtable_t *settings;
    _fluid_synth_t *synth;
    std::thread fontLoader;
    bool playing = false;
    Current current;
    std::deque<PlayRequest> queued;
    uint64_t outputFrame = 0; // frames this source has mixed
    std::vector<float> left, right;
};

// The sound fonts tried in order: PILOTUMBO_SOUNDFONT when set, then the
// General MIDI fonts of fluid-soundfont-gm (or what a test set).
std::vector<std::string> SoundFontPaths();
// Loads the first font that loads into the synthesiser, or says in one
// message that the music stays silent. Runs on the loader thread.
void LoadSoundFont(_fluid_synth_t *synth, const std::vector<std::string> &paths);
// A search's start and end, told to the test hook.
void SoundFontSearchStarted();
void SoundFontSearchEnded(bool loaded);

} // namespace dmusic

#endif
