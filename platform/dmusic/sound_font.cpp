// sound_font.cpp - finding the General MIDI sound font. It is large (the
// fluid-soundfont-gm font is 140 MB), so it loads on a thread of its own
// while the game goes on; until then, and for good when no font loads, the
// synthesiser is silent and one message says what was tried.
#include <fluidsynth.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "sequencer.h"

namespace dmusic {

using audio::testHooks;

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

void LoadSoundFont(fluid_synth_t *synth, const std::vector<std::string> &paths)
{
    bool loaded = false;
    for (const std::string &path : paths) {
        // Missing files are skipped quietly; FluidSynth reports a broken one.
        if (access(path.c_str(), R_OK) == 0 && fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        std::string tried;
        for (const std::string &path : paths)
            tried += (tried.empty() ? "" : ", ") + path;
        fprintf(stderr,
                "dmusic: no sound font loaded (tried %s): music is silent; install the fluid-soundfont-gm "
                "package or set PILOTUMBO_SOUNDFONT to a .sf2 file\n",
                tried.empty() ? "nothing" : tried.c_str());
    }
    SoundFontSearchEnded(loaded);
}

void SoundFontSearchStarted()
{
    if (testHooks)
        testHooks->soundFontSearchStarted();
}

void SoundFontSearchEnded(bool loaded)
{
    if (testHooks)
        testHooks->soundFontSearchEnded(loaded);
}

} // namespace dmusic
