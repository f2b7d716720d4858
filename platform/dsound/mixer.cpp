// mixer.cpp - the shared output over SDL2 audio: one device, opened while
// any buffer or performance holds it, whose callback sums every source in
// float and clamps once. Without a usable device (or headless) SDL's dummy
// driver consumes the output at the same pace, so the program behaves alike.
#include "mixer.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../win32/window.h"

namespace {

std::mutex mixerLock;            // sources and everything they play
std::vector<audio::Source *> sources;

std::mutex outputLock;           // the device's state below
int holders = 0;
SDL_AudioDeviceID device = 0;
ULONGLONG framesMixed = 0;

// Sums the sources into out (2 x frames floats), clamped once at the end.
void MixLocked(float *out, int frames)
{
    size_t samples = (size_t)frames * 2;
    std::fill(out, out + samples, 0.0f);
    for (audio::Source *source : sources)
        source->Mix(out, frames);
    for (size_t i = 0; i < samples; ++i)
        out[i] = std::min(1.0f, std::max(-1.0f, out[i]));
    framesMixed += (ULONGLONG)frames;
}

void SDLCALL AudioCallback(void *, Uint8 *stream, int length)
{
    std::lock_guard<std::mutex> lock(mixerLock);
    MixLocked((float *)stream, length / (int)(2 * sizeof(float)));
}

bool Headless()
{
    const char *headless = getenv("PILOTUMBO_HEADLESS");
    return headless && strcmp(headless, "1") == 0;
}

SDL_AudioDeviceID OpenDevice()
{
    SDL_AudioSpec wanted = {};
    wanted.freq = audio::outputRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = AudioCallback;
    SDL_AudioSpec got;
    return SDL_OpenAudioDevice(NULL, 0, &wanted, &got, 0);
}

// ALSA's library tells every step of a failed open on standard error (eight
// lines on a machine with no sound card); the one line below says it all.
void QuietAlsa(const char *, int, const char *, int, const char *, ...)
{
}

// The real device, else the dummy driver. Headless that is what was asked
// for; otherwise one line (once a run) says why there is no sound.
void OpenOutput()
{
    static bool told = false;
    if (!Headless()) {
        snd_lib_error_set_handler(QuietAlsa);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            device = OpenDevice();
            if (!device)
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        snd_lib_error_set_handler(NULL);
        if (device) {
            SDL_PauseAudioDevice(device, 0);
            return;
        }
        if (!told)
            fprintf(stderr, "%s: no audio device (%s): sound goes to a silent output\n", Win32ProgramName(),
                    SDL_GetError());
        told = true;
    }
    if (SDL_AudioInit("dummy") == 0)
        device = OpenDevice();
    if (device)
        SDL_PauseAudioDevice(device, 0);
}

void CloseOutput()
{
    if (!device)
        return;
    SDL_CloseAudioDevice(device);
    device = 0;
    // The dummy driver was started on its own; the real one as a subsystem.
    if (SDL_WasInit(SDL_INIT_AUDIO))
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else
        SDL_AudioQuit();
}

} // namespace

namespace audio {

const TestHooks *testHooks = nullptr;

void AcquireOutput()
{
    std::lock_guard<std::mutex> lock(outputLock);
    if (holders++ > 0)
        return;
    framesMixed = 0;
    if (!(testHooks && testHooks->manualMixer()))
        OpenOutput();
}

void ReleaseOutput()
{
    std::lock_guard<std::mutex> lock(outputLock);
    if (holders == 0 || --holders > 0)
        return;
    CloseOutput();
}

void AddSource(Source *source)
{
    std::lock_guard<std::mutex> lock(mixerLock);
    sources.push_back(source);
}

void RemoveSource(Source *source)
{
    std::lock_guard<std::mutex> lock(mixerLock);
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

std::mutex &MixerLock() { return mixerLock; }

void Log(const char *format, ...)
{
    if (!Logging())
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    testHooks->log(line);
}

void MixManually(float *stereo, int frames)
{
    std::lock_guard<std::mutex> lock(mixerLock);
    MixLocked(stereo, frames);
}

ULONGLONG FramesMixed()
{
    std::lock_guard<std::mutex> lock(mixerLock);
    return framesMixed;
}

float GainOf(LONG hundredthsOfDecibel)
{
    return (float)std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

} // namespace audio
