// mixer.cpp - the shared output over SDL2 audio: one device, opened while
// any buffer or performance holds it, whose callback sums every source in
// float and clamps once. Without a usable device (or headless) SDL's dummy
// driver consumes the output at the same pace, so the program behaves alike.
//
// A program may end (return from main, or call exit) while it still holds
// the output. The device then closes at exit, before the static objects made
// ahead of it are destroyed, and what the audio thread reads is never
// destroyed at all, so that no mix ever reaches a destroyed object.
#include "mixer.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../win32/window.h"

namespace {

// What the audio thread reads. Made on first use and never destroyed: a
// static object made after the device opened (or a device opened while the
// program's statics are still being made) would be destroyed before the
// device closes at exit.
struct Mixer {
    std::mutex lock; // sources and everything they play
    std::vector<audio::Source *> sources;
    ULONGLONG framesMixed = 0;
};

Mixer &TheMixer()
{
    static Mixer *const mixer = new Mixer;
    return *mixer;
}

std::mutex outputLock;           // the device's state below
int holders = 0;
SDL_AudioDeviceID device = 0;
bool exiting = false;            // the program is ending: no device opens again
// The process that opened the device, the one its thread runs in.
std::atomic<pid_t> deviceProcess{0};

// Sums the sources into out (2 x frames floats), clamped once at the end.
void MixLocked(Mixer &mixer, float *out, int frames)
{
    size_t samples = (size_t)frames * 2;
    std::fill(out, out + samples, 0.0f);
    for (audio::Source *source : mixer.sources)
        source->Mix(out, frames);
    for (size_t i = 0; i < samples; ++i)
        out[i] = std::min(1.0f, std::max(-1.0f, out[i]));
    mixer.framesMixed += (ULONGLONG)frames;
}

void SDLCALL AudioCallback(void *, Uint8 *stream, int length)
{
    Mixer &mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    MixLocked(mixer, (float *)stream, length / (int)(2 * sizeof(float)));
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
    SDL_AudioDeviceID opened = SDL_OpenAudioDevice(NULL, 0, &wanted, &got, 0);
    if (opened)
        deviceProcess = getpid();
    return opened;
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

// Registered when the output first opens, so it runs before the destructors
// of every static object made until then (the program's, the libraries',
// the test hooks' log): the audio thread stops before they go.
void CloseOutputAtExit()
{
    // A forked child has its parent's device but not the device's thread,
    // and perhaps SDL's lock as that thread held it: it leaves it alone.
    if (getpid() != deviceProcess)
        return;
    std::lock_guard<std::mutex> lock(outputLock);
    exiting = true;
    CloseOutput();
}

} // namespace

namespace audio {

const TestHooks *testHooks = nullptr;

void AcquireOutput()
{
    std::lock_guard<std::mutex> lock(outputLock);
    if (holders++ > 0 || exiting)
        return;
    {
        Mixer &mixer = TheMixer();
        std::lock_guard<std::mutex> mixing(mixer.lock);
        mixer.framesMixed = 0;
    }
    if (testHooks && testHooks->manualMixer())
        return;
    static bool closesAtExit = false;
    if (!closesAtExit)
        atexit(CloseOutputAtExit);
    closesAtExit = true;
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
    Mixer &mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    mixer.sources.push_back(source);
}

void RemoveSource(Source *source)
{
    Mixer &mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    mixer.sources.erase(std::remove(mixer.sources.begin(), mixer.sources.end(), source), mixer.sources.end());
}

std::mutex &MixerLock() { return TheMixer().lock; }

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
    Mixer &mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    MixLocked(mixer, stereo, frames);
}

ULONGLONG FramesMixed()
{
    Mixer &mixer = TheMixer();
    std::lock_guard<std::mutex> lock(mixer.lock);
    return mixer.framesMixed;
}

float GainOf(LONG hundredthsOfDecibel)
{
    return (float)std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

} // namespace audio
