// sequencer.h - the music source of the mixer: a FluidSynth synthesiser (no
// driver, no player of its own) fed by a sequencer that hands it each MIDI
// event at its exact output frame while it renders, loops pieces at their
// end of track and starts queued pieces after the playing one. The
// synthesiser is the one the sound font loaded into (sound_font.h): until
// it is handed over, pieces are asked for, queued and stopped as ever, but
// the one playing waits at its beginning and nothing is heard.
#ifndef PLATFORM_DMUSIC_SEQUENCER_H
#define PLATFORM_DMUSIC_SEQUENCER_H

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../dsound/mixer.h"
#include "midi_file.h"
#include "sound_font.h"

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

    // Makes the synthesiser the sound font will load into (tens of
    // milliseconds: better at start-up than when the first piece plays) and
    // joins the mixer.
    Sequencer();
    // Leaves a sound font's load that is still running behind.
    ~Sequencer() override;

    // With queue set and a piece playing, the request waits for its end;
    // otherwise it replaces what plays. The first call starts loading the
    // sound font. None of these waits for that load.
    void Play(const PlayRequest &request, bool queue);
    // owner NULL: everything; otherwise that owner's pieces. Sounds stop at
    // once.
    void Stop(const void *owner);
    // Hundredths of a decibel; kept for a synthesiser still to come.
    void SetMasterVolume(long volume);

    void Mix(float *stereo, int frames) override;

private:
    struct Current {
        PlayRequest request;
        size_t next = 0;   // next event
        uint64_t frame = 0; // position in the piece
        uint32_t played = 0; // repeats done
    };
    // Each mix takes the synthesiser once the sound font's load has ended.
    void TakeSynthesiserLocked();
    void StartLocked(const PlayRequest &request);
    void Render(float *stereo, int frames);
    void Dispatch(const MidiEvent &event, uint64_t outputFrame);

    bool fontSearched = false; // the caller's thread started the font's load
    // The rest is used under the mixer lock.
    std::unique_ptr<SoundFontLoad> fontLoad; // until its synthesiser is handed over
    Synthesiser synthesiser;                 // none until then
    float gain;                              // the master volume's
    bool playing = false;
    Current current;
    std::deque<PlayRequest> queued;
    uint64_t outputFrame = 0; // frames this source has mixed
    std::vector<float> left, right;
};

} // namespace dmusic

#endif
