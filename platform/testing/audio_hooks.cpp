// audio_hooks.cpp - the tests' side of the DirectSound and DirectMusic
// stand-ins' hook: the manual mixer, the call log, failing calls, lost
// buffers and the sound fonts tried. The hook is installed when the program
// starts, so that every sound-font search is seen.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "dsound/mixer.h"
#include "platform/testing_audio.h"

namespace {

struct Failure {
    HRESULT result;
    int times; // < 0: always
};

// Guards every global below it, but not the sound-font searches, which have their own lock in
// Searches.
std::mutex hookLock; // everything below but the sound-font search
bool manualMixer = false;
bool logOn = false;
std::vector<std::string> logLines;
// Indexed by AudioTestCall. Static storage zero-fills it, so every entry starts with times 0,
// meaning no failure, until AudioTestFailCall arms it.
Failure failures[AUDIO_TEST_CALL_COUNT];
// Separates "no override" from "an empty override": a non-NULL list with count 0 sets this true
// with an empty soundFontPaths, and SoundFontPaths then reports true with no files.
bool pathsSet = false;
std::vector<std::string> soundFontPaths;

// The sound-font searches. Never destroyed: a search that its performance
// left behind may end while the program exits.
struct Searches {
    std::mutex lock;
    std::condition_variable done;
    // Counts searches started minus searches ended. lastLoaded holds the result of whichever
    // search ended most recently, not of any particular performance.
    int running = 0;
    bool lastLoaded = false;
};

Searches &FontSearches()
{
    // A function-local static makes the first call safe from any thread. The object is never
    // deleted, so a search that ends during exit still finds a live mutex and condition variable.
    static Searches *const searches = new Searches;
    return *searches;
}

bool ManualMixer()
{
    std::lock_guard<std::mutex> lock(hookLock);
    return manualMixer;
}

bool Logging()
{
    std::lock_guard<std::mutex> lock(hookLock);
    return logOn;
}

void Log(const char *line)
{
    std::lock_guard<std::mutex> lock(hookLock);
    if (logOn)
        logLines.push_back(line);
}

// Returns false and leaves *result untouched when disarmed. For example, armed with times 2: the
// first call leaves 1 and fails, the second leaves 0 and fails, and the third goes through. A
// negative count is never decremented, so every call fails.
bool ShouldFail(AudioTestCall call, HRESULT *result)
{
    std::lock_guard<std::mutex> lock(hookLock);
    Failure &failure = failures[call];
    if (failure.times == 0)
        return false;
    if (failure.times > 0)
        --failure.times;
    *result = failure.result;
    return true;
}

// Copies the list under the lock, so the caller gets a snapshot that later changes cannot affect.
// When no list is set, *paths is left as it was.
bool SoundFontPaths(std::vector<std::string> *paths)
{
    std::lock_guard<std::mutex> lock(hookLock);
    if (pathsSet)
        *paths = soundFontPaths;
    return pathsSet;
}

void SearchStarted()
{
    Searches &searches = FontSearches();
    std::lock_guard<std::mutex> lock(searches.lock);
    ++searches.running;
}

void SearchEnded(bool loaded)
{
    Searches &searches = FontSearches();
    std::lock_guard<std::mutex> lock(searches.lock);
    --searches.running;
    searches.lastLoaded = loaded;
    // Wakes every waiter. Each one checks running == 0 again, so an end that leaves other searches
    // running does not release them.
    searches.done.notify_all();
}

const audio::TestHooks hooks = {ManualMixer, Logging, Log, ShouldFail, SoundFontPaths, SearchStarted, SearchEnded};
// The comma expression assigns the pointer during static initialisation and yields true. The hooks
// it points to have static storage, so the pointer stays valid.
const bool installed = (audio::testHooks = &hooks, true);

} // namespace

void AudioTestUseManualMixer(BOOL on)
{
    std::lock_guard<std::mutex> lock(hookLock);
    manualMixer = on != FALSE;
}

void AudioTestMix(float *stereo, UINT frames) { audio::MixManually(stereo, (int)frames); }

ULONGLONG AudioTestFramesMixed(void) { return audio::FramesMixed(); }

void AudioTestFailCall(AudioTestCall call, HRESULT result, int times)
{
    // Calls out of range are ignored without any error.
    if (call < 0 || call >= AUDIO_TEST_CALL_COUNT)
        return;
    std::lock_guard<std::mutex> lock(hookLock);
    // Replaces any earlier arming of the same call; times 0 disarms it.
    failures[call] = Failure{result, times};
}

void AudioTestLoseBuffers(void) { audio::LoseAllBuffers(); }

UINT AudioTestLiveBuffers(void) { return audio::LiveBuffers(); }

void AudioTestLogEnable(BOOL on)
{
    std::lock_guard<std::mutex> lock(hookLock);
    logOn = on != FALSE;
}

void AudioTestLogClear(void)
{
    std::lock_guard<std::mutex> lock(hookLock);
    logLines.clear();
}

UINT AudioTestLogCount(void)
{
    std::lock_guard<std::mutex> lock(hookLock);
    return (UINT)logLines.size();
}

const char *AudioTestLogLine(UINT index)
{
    std::lock_guard<std::mutex> lock(hookLock);
    // The pointer stays valid only until the log next changes, because Log or AudioTestLogClear
    // may move or free the strings.
    return index < logLines.size() ? logLines[index].c_str() : NULL;
}

int AudioTestLogFind(const char *prefix, UINT from)
{
    std::lock_guard<std::mutex> lock(hookLock);
    // prefix must not be NULL. An empty prefix matches the first line at or after from, and a from
    // past the end gives -1.
    size_t length = strlen(prefix);
    for (size_t i = from; i < logLines.size(); ++i)
        if (logLines[i].compare(0, length, prefix) == 0)
            return (int)i;
    return -1;
}

void AudioTestSetSoundFontPaths(const char *const *paths, UINT count)
{
    std::lock_guard<std::mutex> lock(hookLock);
    // NULL restores the game's order. The list is copied element by element, so the caller's
    // strings may be freed afterwards.
    pathsSet = paths != NULL;
    soundFontPaths.clear();
    for (UINT i = 0; paths && i < count; ++i)
        soundFontPaths.push_back(paths[i]);
}

BOOL AudioTestWaitForSoundFont(void)
{
    Searches &searches = FontSearches();
    std::unique_lock<std::mutex> lock(searches.lock);
    // The predicate is tested before waiting, so the call returns at once when no search is
    // running. It also guards against spurious wake-ups.
    searches.done.wait(lock, [&searches] { return searches.running == 0; });
    return searches.lastLoaded;
}

// Leaves the search count and lastLoaded alone, so a search still running keeps
// AudioTestWaitForSoundFont waiting.
void AudioTestReset(void)
{
    std::lock_guard<std::mutex> lock(hookLock);
    manualMixer = false;
    for (Failure &failure : failures)
        failure = Failure{S_OK, 0};
    logOn = false;
    logLines.clear();
    pathsSet = false;
    soundFontPaths.clear();
}
