// sound_font.cpp - finding and loading the General MIDI sound font (see
// sound_font.h). The load runs on a detached thread that shares with its
// owner only a small block, which the last of the two frees, so the owner
// may go at any time; until the load ends, and for good when no font loads,
// the music is silent, and one message (while the owner is there) says
// what was tried.
#include "sound_font.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "../dsound/mixer.h"

namespace dmusic {

using audio::testHooks;

namespace {

// Loads the first font of paths that loads into synth; false when none did.
bool LoadFirstSoundFont(fluid_synth_t *synth, const std::vector<std::string> &paths)
{
    for (const std::string &path : paths) {
        // Missing files are skipped quietly; FluidSynth reports a broken one.
        if (access(path.c_str(), R_OK) == 0 && fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED)
            return true;
    }
    return false;
}

// The one message of a search that found nothing.
void ReportNoSoundFont(const std::vector<std::string> &paths)
{
    std::string tried;
    for (const std::string &path : paths)
        tried += (tried.empty() ? "" : ", ") + path;
    fprintf(stderr,
            "dmusic: no sound font loaded (tried %s): music is silent; install the fluid-soundfont-gm "
            "package or set PILOTUMBO_SOUNDFONT to a .sf2 file\n",
            tried.empty() ? "nothing" : tried.c_str());
}

Synthesiser NewSynthesiser()
{
    Synthesiser made;
    made.settings = new_fluid_settings();
    fluid_settings_setnum(made.settings, "synth.sample-rate", audio::outputRate);
    // The game's audio path (3D, one per piece) has no reverb or chorus, and
    // without them a stop leaves nothing ringing.
    fluid_settings_setint(made.settings, "synth.reverb.active", 0);
    fluid_settings_setint(made.settings, "synth.chorus.active", 0);
    made.synth = new_fluid_synth(made.settings);
    return made;
}

} // namespace

void DeleteSynthesiser(const Synthesiser &synthesiser)
{
    if (synthesiser.synth)
        delete_fluid_synth(synthesiser.synth);
    if (synthesiser.settings)
        delete_fluid_settings(synthesiser.settings);
}

struct SoundFontLoad::Shared {
    ~Shared() { DeleteSynthesiser(synthesiser); } // one never taken

    std::mutex lock; // held only to mark the end and to hand over
    bool ended = false;
    Synthesiser synthesiser; // the loader's alone from the start until ended
    // A search left behind says nothing: once its owner has gone, no
    // message of it comes (the lock is held for the message).
    std::mutex ownerLock;
    bool ownerGone = false;
};

SoundFontLoad::SoundFontLoad() : shared(std::make_shared<Shared>())
{
    shared->synthesiser = NewSynthesiser();
}

SoundFontLoad::~SoundFontLoad()
{
    std::lock_guard<std::mutex> hold(shared->ownerLock);
    shared->ownerGone = true;
}

void SoundFontLoad::Start(std::vector<std::string> paths)
{
    if (testHooks)
        testHooks->soundFontSearchStarted();
    std::thread([shared = shared, paths = std::move(paths)] {
        bool loaded = LoadFirstSoundFont(shared->synthesiser.synth, paths);
        if (!loaded) {
            std::lock_guard<std::mutex> hold(shared->ownerLock);
            if (!shared->ownerGone)
                ReportNoSoundFont(paths);
        }
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            shared->ended = true;
        }
        if (testHooks)
            testHooks->soundFontSearchEnded(loaded);
    }).detach();
}

bool SoundFontLoad::Take(Synthesiser *taken)
{
    std::lock_guard<std::mutex> hold(shared->lock);
    if (!shared->ended)
        return false;
    *taken = shared->synthesiser;
    shared->synthesiser = Synthesiser();
    return true;
}

std::vector<std::string> SoundFontPaths()
{
    std::vector<std::string> paths;
    if (testHooks && testHooks->soundFontPaths(&paths))
        return paths;
    const char *chosen = getenv("PILOTUMBO_SOUNDFONT");
    if (chosen && *chosen)
        paths.push_back(chosen);
    paths.push_back("/usr/share/sounds/sf2/default-GM.sf2");
    paths.push_back("/usr/share/sounds/sf2/FluidR3_GM.sf2");
    return paths;
}

} // namespace dmusic
