// exit_test.cpp - a program that ends (returns from main, or calls exit)
// while it still holds the sound output. The audio thread must not mix
// anything that the end of the program destroys: each case runs in a child
// process whose end is held, after every static object is destroyed, until
// the output has mixed a few more blocks or is closed, so that a mix of
// destroyed state shows at once under the address sanitizer. Nor may the
// end wait for a sound font's load that never ends.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "dsound/mixer.h"
#include "platform/dmusic.h"
#include "platform/dsound.h"
#include "platform/testing.h"
#include "support/audiofiles.h"

namespace {

// What the child still holds when it ends; globals, so that the leak check
// at the end sees them referenced.
IDirectSound8 *heldSound = nullptr;
IDirectSoundBuffer *heldBuffer = nullptr;
IDirectMusicPerformance8 *heldPerformance = nullptr;
IDirectMusicLoader8 *heldLoader = nullptr;
IDirectMusicSegment8 *heldSegment = nullptr;
bool endingWithTheOutputHeld = false;
// The parent's folder for the music cases' files.
std::string folder;

// Runs in the loader's clean-up at the very end of the process, after the
// destructors of all static objects (each registered with atexit when it
// was made, after the loader's clean-up was). While an audio device is
// still open, the process stays until it has mixed more than two blocks.
__attribute__((destructor)) void MixAfterTheStaticObjectsAreGone()
{
    if (!endingWithTheOutputHeld)
        return;
    const ULONGLONG start = AudioTestFramesMixed();
    for (int i = 0; i < 1000 && SDL_GetCurrentAudioDriver() && AudioTestFramesMixed() < start + 3 * 1024; ++i)
        usleep(5000);
}

bool PlayALoopingSound()
{
    if (DirectSoundCreate8(NULL, &heldSound, NULL) != DS_OK)
        return false;
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC desc = {sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 4410, 0, &format, GUID_NULL};
    return heldSound->CreateSoundBuffer(&desc, &heldBuffer, NULL) == DS_OK &&
           heldBuffer->Play(0, 0, DSBPLAY_LOOPING) == DS_OK;
}

// A one-note piece played without end, its sound font looked for at font.
bool PlayAPiece(const char *font)
{
    AudioTestSetSoundFontPaths(&font, 1);
    std::string piece = folder + "/Piece.mid";
    std::wstring path(piece.begin(), piece.end());
    return CoCreateInstance(CLSID_DirectMusicLoader, NULL, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                            (void **)&heldLoader) == S_OK &&
           heldLoader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, &path[0],
                                          (void **)&heldSegment) == S_OK &&
           heldSegment->SetRepeats(DMUS_SEG_REPEAT_INFINITE) == S_OK &&
           CoCreateInstance(CLSID_DirectMusicPerformance, NULL, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                            (void **)&heldPerformance) == S_OK &&
           heldPerformance->InitAudio(NULL, NULL, NULL, DMUS_APATH_DYNAMIC_3D, 128, DMUS_AUDIOF_ALL, NULL) == S_OK &&
           heldPerformance->PlaySegmentEx(heldSegment, NULL, NULL, 0x300, 0, NULL, NULL, NULL) == S_OK;
}

// The performance's synthesiser renders into the output once the search
// for its sound font has ended (here at once: there is none).
bool StartTheMusicSynthesiser()
{
    if (!PlayAPiece("/nonexistent/none.sf2"))
        return false;
    AudioTestWaitForSoundFont();
    return true;
}

// The font is a FIFO that nobody writes: its load waits in the open for
// good, inside FluidSynth (or fails at once where FluidSynth opens no FIFO).
bool LoadAFontThatNeverComes() { return PlayAPiece((folder + "/Never.sf2").c_str()); }

// Starts what the case holds, waits until the audio thread mixes it, and
// ends the program as a return from main does.
void EndWhileHolding(bool (*start)())
{
    alarm(30); // an end that waits shows as a failure, not as a test that hangs
    if (!start())
        _exit(2);
    for (int i = 0; i < 1000 && AudioTestFramesMixed() == 0; ++i)
        usleep(5000);
    if (AudioTestFramesMixed() == 0)
        _exit(3);
    endingWithTheOutputHeld = true;
    exit(0);
}

TEST(SoundOutputAtExitTest, AProgramEndsCleanlyWhileItHoldsTheOutput)
{
    const struct {
        const char *held;
        bool (*start)();
    } cases[] = {
        {"a looping sound buffer", PlayALoopingSound},
        {"the music's synthesiser", StartTheMusicSynthesiser},
        {"a sound font's load that never ends", LoadAFontThatNeverComes},
    };
    AudioTestReset();
    char made[] = "/tmp/dsoundexitXXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    folder = made;
    ASSERT_TRUE(WriteBytesToFile(folder + "/Piece.mid", SimpleMidi()));
    ASSERT_EQ(mkfifo((folder + "/Never.sf2").c_str(), 0600), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.held);
        EXPECT_EXIT(EndWhileHolding(c.start), ::testing::ExitedWithCode(0), "");
    }
    ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

// A process forked from one that holds the output (a death test's child, a
// helper that never runs another program) has the device but not its
// thread. Forked while that thread waits in its callback for the mixer (and
// so holds SDL's lock of the device), the child must still end at once: the
// alarm ends it if it waits for the thread or the lock.
TEST(SoundOutputAtExitTest, AForkedChildEndsWithoutWaitingForItsParentsAudioThread)
{
    AudioTestReset();
    IDirectSound8 *ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(NULL, &ds, NULL), DS_OK);
    for (int i = 0; i < 1000 && AudioTestFramesMixed() == 0; ++i)
        usleep(5000);
    ASSERT_GT(AudioTestFramesMixed(), 0u);
    {
        std::lock_guard<std::mutex> mixing(audio::MixerLock());
        usleep(100000); // several blocks: the audio thread is waiting
        EXPECT_EXIT((alarm(10), exit(0)), ::testing::ExitedWithCode(0), "");
    }
    ds->Release();
}

} // namespace
