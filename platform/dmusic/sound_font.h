// sound_font.h - the General MIDI sound font, loaded on a thread of its own
// into a synthesiser of its own. FluidSynth holds a synthesiser's lock for
// the whole of a load into it (a second or more for the usual 140 MB font,
// for good on a file that does not answer), so nothing the game or the
// audio thread uses may be that synthesiser until the load has ended: the
// sequencer takes it then, under a lock held only for the handing over. A
// load still running when its sequencer goes is left behind; it frees what
// it made when it ends, and the program's exit does not wait for it.
#ifndef PLATFORM_DMUSIC_SOUND_FONT_H
#define PLATFORM_DMUSIC_SOUND_FONT_H

#include <memory>
#include <string>
#include <vector>

struct _fluid_synth_t;
struct _fluid_hashtable_t;

namespace dmusic {

// A synthesiser at the output's rate with the settings it reads, owned
// together; null when there is none.
struct Synthesiser {
    _fluid_hashtable_t *settings = nullptr;
    _fluid_synth_t *synth = nullptr;
};
void DeleteSynthesiser(const Synthesiser &synthesiser);

class SoundFontLoad {
public:
    // Makes the synthesiser that the font will load into.
    SoundFontLoad();
    // A load still running is left behind, and tells of no failure.
    ~SoundFontLoad();
    SoundFontLoad(const SoundFontLoad &) = delete;
    SoundFontLoad &operator=(const SoundFontLoad &) = delete;

    // Starts loading the first of paths that loads, on a thread of its own.
    // Called once.
    void Start(std::vector<std::string> paths);
    // Once the load has ended, hands the synthesiser over (with the font, or
    // without one when none loaded) and returns true; until then false.
    // Never waits for the load.
    bool Take(Synthesiser *taken);

private:
    struct Shared; // what the loader thread and the owner share
    std::shared_ptr<Shared> shared;
};

// The sound fonts tried in order: PILOTUMBO_SOUNDFONT when set, then the
// General MIDI fonts of fluid-soundfont-gm (or what a test set).
std::vector<std::string> SoundFontPaths();

} // namespace dmusic

#endif
