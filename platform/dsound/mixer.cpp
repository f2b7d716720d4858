// mixer.cpp - the shared output over SDL2 audio: one device, opened while
// any buffer or performance holds it, whose callback sums every source in
// float and clamps once. Without a usable device (or headless) SDL's dummy
// driver consumes the output at the same pace, so the program behaves alike.
#include "mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::mutex mixerLock;            // sources and everything they play
std::vector<audio::Source *> sources;
std::vector<float> scratch;      // what the sources add up to

std::mutex outputLock;           // the device's state below
int holders = 0;
SDL_AudioDeviceID device = 0;
bool manualMixer = false;
ULONGLONG framesMixed = 0;

std::mutex logLock;
bool logOn = false;
std::vector<std::string> logLines;

struct Failure {
    HRESULT result;
    int times; // < 0: always
};
std::mutex failureLock;
Failure failures[AUDIO_TEST_CALL_COUNT];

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

// The real device, else the dummy driver; one line says why.
void OpenOutput()
{
    std::string reason;
    if (Headless()) {
        reason = "headless";
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
    } else {
        device = OpenDevice();
        if (device) {
            SDL_PauseAudioDevice(device, 0);
            return;
        }
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    fprintf(stderr, "dsound: no audio device (%s): sound goes to a silent output\n", reason.c_str());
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

void AcquireOutput()
{
    std::lock_guard<std::mutex> lock(outputLock);
    if (holders++ > 0)
        return;
    framesMixed = 0;
    if (!manualMixer)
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

bool Logging()
{
    std::lock_guard<std::mutex> lock(logLock);
    return logOn;
}

void Log(const char *format, ...)
{
    std::lock_guard<std::mutex> lock(logLock);
    if (!logOn)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    logLines.push_back(line);
}

bool ShouldFail(AudioTestCall call, HRESULT *result)
{
    std::lock_guard<std::mutex> lock(failureLock);
    Failure &failure = failures[call];
    if (failure.times == 0)
        return false;
    if (failure.times > 0)
        --failure.times;
    *result = failure.result;
    return true;
}

float GainOf(LONG hundredthsOfDecibel)
{
    return (float)std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

} // namespace audio

void AudioTestUseManualMixer(BOOL on)
{
    std::lock_guard<std::mutex> lock(outputLock);
    manualMixer = on != FALSE;
}

void AudioTestMix(float *stereo, UINT frames)
{
    std::lock_guard<std::mutex> lock(mixerLock);
    MixLocked(stereo, (int)frames);
}

ULONGLONG AudioTestFramesMixed(void)
{
    std::lock_guard<std::mutex> lock(mixerLock);
    return framesMixed;
}

void AudioTestFailCall(AudioTestCall call, HRESULT result, int times)
{
    if (call < 0 || call >= AUDIO_TEST_CALL_COUNT)
        return;
    std::lock_guard<std::mutex> lock(failureLock);
    failures[call] = Failure{result, times};
}

void AudioTestLogEnable(BOOL on)
{
    std::lock_guard<std::mutex> lock(logLock);
    logOn = on != FALSE;
}

void AudioTestLogClear(void)
{
    std::lock_guard<std::mutex> lock(logLock);
    logLines.clear();
}

UINT AudioTestLogCount(void)
{
    std::lock_guard<std::mutex> lock(logLock);
    return (UINT)logLines.size();
}

const char *AudioTestLogLine(UINT index)
{
    std::lock_guard<std::mutex> lock(logLock);
    return index < logLines.size() ? logLines[index].c_str() : NULL;
}

int AudioTestLogFind(const char *prefix, UINT from)
{
    std::lock_guard<std::mutex> lock(logLock);
    size_t length = strlen(prefix);
    for (size_t i = from; i < logLines.size(); ++i)
        if (logLines[i].compare(0, length, prefix) == 0)
            return (int)i;
    return -1;
}

void audio::ResetTestHooks()
{
    AudioTestUseManualMixer(FALSE);
    {
        std::lock_guard<std::mutex> lock(failureLock);
        for (Failure &failure : failures)
            failure = Failure{S_OK, 0};
    }
    std::lock_guard<std::mutex> lock(logLock);
    logOn = false;
    logLines.clear();
}
