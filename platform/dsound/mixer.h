// mixer.h - the one audio output that sound buffers and music share: the
// sources that add into it, the audio thread's lock, and the test hook's
// call log and failure switches. The DirectMusic stand-in includes it as
// "../dsound/mixer.h".
#ifndef PLATFORM_DSOUND_MIXER_H
#define PLATFORM_DSOUND_MIXER_H

#include <mutex>

#include "platform/wintypes.h"
#include "testhooks.h"

namespace audio {

// Frames a second of the output; two channels of float samples.
constexpr int outputRate = 44100;

// Something heard: adds its next frames into the output. Called with the
// mixer lock held, on the audio thread (or a test's, with the manual mixer).
class Source {
public:
    virtual ~Source() = default;
    virtual void Mix(float *stereo, int frames) = 0;
};

// The output is open while anyone holds it: the audio device (or the silent
// dummy device when there is none, or the manual mixer in tests).
void AcquireOutput();
void ReleaseOutput();

void AddSource(Source *source);
void RemoveSource(Source *source);

// Held by the audio thread while it mixes; the game thread holds it only
// briefly, to change what plays.
std::mutex &MixerLock();

// A line for the test log (when it is on).
void Log(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline bool Logging() { return testHooks && testHooks->logging(); }

// True when a test made this call fail now; *result is what it returns.
inline bool ShouldFail(AudioTestCall call, HRESULT *result)
{
    return testHooks && testHooks->shouldFail(call, result);
}

// The manual mixer's steps (the testing library's): mixes the next frames
// into stereo, and counts the frames mixed since the output was opened.
void MixManually(float *stereo, int frames);
ULONGLONG FramesMixed();
// Loses every live sound buffer, and counts them (sound_buffer.cpp).
void LoseAllBuffers();
UINT LiveBuffers();

// Gain of a level in hundredths of a decibel.
float GainOf(LONG hundredthsOfDecibel);

} // namespace audio

#endif
