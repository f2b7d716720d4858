// testhooks.h - the one hook through which the testing library
// (platform/testing) drives the DirectSound and DirectMusic stand-ins: the
// manual mixer, the call log, failing calls and the sound fonts tried; null
// in the product. Its functions may be called on any thread.
#ifndef PLATFORM_DSOUND_TESTHOOKS_H
#define PLATFORM_DSOUND_TESTHOOKS_H

#include <string>
#include <vector>

#include "platform/wintypes.h"

// The calls a test can make fail.
typedef enum AudioTestCall {
    AUDIO_TEST_DIRECT_SOUND_CREATE,
    AUDIO_TEST_SET_COOPERATIVE_LEVEL,
    AUDIO_TEST_CREATE_SOUND_BUFFER,
    AUDIO_TEST_LOCK,
    AUDIO_TEST_RESTORE,
    AUDIO_TEST_CO_CREATE_INSTANCE,
    AUDIO_TEST_LOAD_OBJECT,
    AUDIO_TEST_CALL_COUNT
} AudioTestCall;

namespace audio {

struct TestHooks {
    // True while no device is opened: the test mixes the output itself.
    bool (*manualMixer)();
    // The call log: whether it is on, and a line for it.
    bool (*logging)();
    void (*log)(const char *line);
    // True when the call is to fail now, with *result what it returns.
    bool (*shouldFail)(AudioTestCall call, HRESULT *result);
    // True, with the files set, when the test chose the sound fonts tried.
    bool (*soundFontPaths)(std::vector<std::string> *paths);
    // A performance's sound-font search began, or ended (loaded or not).
    void (*soundFontSearchStarted)();
    void (*soundFontSearchEnded)(bool loaded);
};

extern const TestHooks *testHooks;

} // namespace audio

#endif
