// testing_audio.h - test hooks of the DirectSound and DirectMusic stand-ins
// (see testing.h): a manual mixer that a test drives frame by frame instead
// of the audio thread, a log of buffer and segment calls and of the
// sequencer's events, lost buffers and failing calls on demand, and the
// sound-font search.
#ifndef PLATFORM_TESTING_AUDIO_H
#define PLATFORM_TESTING_AUDIO_H

#include "dsound/testhooks.h" // AudioTestCall, the calls that can fail
#include "platform/wintypes.h"

// Undoes every hook below: real output, no failures, the log off and empty,
// the sound fonts searched where the game searches them.
void AudioTestReset(void);

// --- the mixer -------------------------------------------------------------------
// While on, no audio device is opened: nothing is mixed until a test calls
// AudioTestMix. Switch it on before creating DirectSound or DirectMusic
// objects.
void AudioTestUseManualMixer(BOOL on);
// Mixes the next frames of the output (44100 frames a second, two channels
// interleaved, each sample in -1..1) into stereo[2 * frames].
void AudioTestMix(float *stereo, UINT frames);
// Frames mixed since the output was opened.
ULONGLONG AudioTestFramesMixed(void);

// --- failures --------------------------------------------------------------------
// The next `times` calls (every call when times < 0) return `result`.
void AudioTestFailCall(AudioTestCall call, HRESULT result, int times);

// Every live sound buffer is lost, as when another program takes the
// device: it stops, its bytes are gone, and it reports DSBSTATUS_BUFFERLOST
// until restored.
void AudioTestLoseBuffers(void);
// Sound buffers alive (not yet released).
UINT AudioTestLiveBuffers(void);

// --- call log ----------------------------------------------------------------------
// Lines such as "CreateSoundBuffer flags=0x80 bytes=2000 format=1,1,22050,16",
// "Play 0 0 0", "SetVolume -500", "PlaySegmentEx Title.mid 0x300",
// "SetGlobalParam MasterVolume 1000" and, for every MIDI event the
// sequencer hands the synthesiser, "event <frame> <status> <data1> <data2>"
// with the output frame it takes effect at.
void AudioTestLogEnable(BOOL on);
void AudioTestLogClear(void);
UINT AudioTestLogCount(void);
const char *AudioTestLogLine(UINT index); // NULL past the end
// The index of the first line at or after `from` that starts with prefix, or -1.
int AudioTestLogFind(const char *prefix, UINT from);

// --- sound fonts ------------------------------------------------------------------
// The files tried, in order, by performances initialised from now on
// (NULL: the game's order). The strings are copied.
void AudioTestSetSoundFontPaths(const char *const *paths, UINT count);
// Waits until every performance has finished looking for its sound font
// (a performance looks when it first plays; one closed meanwhile leaves its
// search running); TRUE when the last one found.
BOOL AudioTestWaitForSoundFont(void);

#endif
