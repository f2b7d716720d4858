// musicmanager_test.cpp - the music manager headless, through the call log:
// seven segments repeating without end, play, stop and volume as the
// screens use them, and a file that does not load leaving the game without
// music, told on one line with why; a sound font whose load does not end
// holding up no call.
#include <unistd.h>

#include <cmath>

#include "audio/cmusicmanager.h"
#include "audio/csoundmanager.h"
#include "platform/testing.h"
#include "soundfixture.h"
#include "support/endssoon.h"
#include "support/heldfont.h"

namespace
{

const char *const kFiles[MUSIC_COUNT] = {"Title", "Credit", "InGame_5x5", "InGame_7x7", "Room", "Score", "Opening"};

class MusicManagerTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        for (const char *name : kFiles)
            Write(std::string("Sound/") + name + ".mid", SimpleMidi());
    }
    void TearDown() override
    {
        if (manager)
        {
            manager->Destroy();
            delete manager;
        }
        SoundFolderTest::TearDown();
    }

    CMusicManager *manager = new CMusicManager();
};

TEST_F(MusicManagerTest, SevenPiecesLoadAndPlayQueuedWithoutEnd)
{
    EXPECT_EQ(manager->SetVolume(500), -1); // no performance yet
    ASSERT_TRUE(manager->Init());
    std::vector<std::string> loads = LogLines("LoadObjectFromFile");
    ASSERT_EQ(loads.size(), 7u);
    EXPECT_EQ(loads[2], "LoadObjectFromFile Sound\\InGame_5x5.mid");
    EXPECT_EQ(LogLines("SetRepeats").size(), 7u);
    EXPECT_EQ(LogLines("SetRepeats Opening.mid 0xFFFFFFFF").size(), 1u);
    EXPECT_EQ(LogLines("SetSearchDirectory \"\"").size(), 1u);
    EXPECT_EQ(LogLines("InitAudio 6 128 0x3F").size(), 1u);
    EXPECT_EQ(LogLines("SetGlobalParam MasterVolume 1000").size(), 1u);
    // Init's volume was the first: the next call gets 1000 back.
    EXPECT_EQ(manager->SetVolume(-300), 1000);
    EXPECT_EQ(manager->SetVolume(0), -300);

    AudioTestLogClear();
    manager->Play(MUSIC_INGAME_5X5);
    manager->Stop(MUSIC_INGAME_5X5);
    manager->Play(MUSIC_SCORE);
    manager->Stop(-1);
    const std::vector<std::string> expected = {"PlaySegmentEx InGame_5x5.mid 0x300", "Stop InGame_5x5.mid 0 0x0",
                                               "PlaySegmentEx Score.mid 0x300", "Stop all 0 0x0"};
    std::vector<std::string> calls;
    for (UINT i = 0; i < AudioTestLogCount(); ++i)
        calls.push_back(AudioTestLogLine(i));
    EXPECT_EQ(calls, expected);

    AudioTestLogClear();
    for (int id : {-2, 7, 100})
    {
        manager->Play(id);
        manager->Stop(id);
    }
    EXPECT_EQ(AudioTestLogCount(), 0u);
    EXPECT_EQ(manager->GetPerformance() != nullptr, true);
    manager->Destroy();
    delete manager;
    manager = nullptr;
    EXPECT_EQ(LogLines("Release segment").size(), 7u);
    EXPECT_EQ(LogLines("Release performance").size(), 1u);
    EXPECT_EQ(LogLines("Release loader").size(), 1u);
    EXPECT_EQ(Win32TestComInitCount(), 0);
}

TEST_F(MusicManagerTest, AMissingFileEndsLoadingAndLeavesTheGameSilent)
{
    Remove("Sound/InGame_7x7.mid");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager->Init());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "PiloTumbo: music \"Sound/InGame_7x7.mid\" cannot be loaded (DirectMusic error 0x88781197: the file "
              "is missing or cannot be read); the game plays without music\n");
    EXPECT_EQ(LogLines("LoadObjectFromFile").size(), 4u);
    EXPECT_EQ(LogLines("CloseDown").size(), 1u);
    EXPECT_EQ(LogLines("Release performance").size(), 1u);
    EXPECT_EQ(LogLines("Release loader").size(), 1u);
    EXPECT_EQ(manager->GetPerformance(), nullptr);

    AudioTestLogClear();
    for (int id : {-1, 0, 3, 6})
    {
        manager->Play(id);
        manager->Stop(id);
    }
    EXPECT_EQ(manager->SetVolume(1000), -1);
    EXPECT_EQ(AudioTestLogCount(), 0u);
    manager->Destroy();
    delete manager;
    manager = nullptr;
    EXPECT_EQ(LogLines("Release segment").size(), 3u); // the three loaded before it
    EXPECT_EQ(LogLines("Release performance").size(), 0u);
}

// A piece that does not load is named on one line with the real reason, as
// a missing one is.
TEST_F(MusicManagerTest, APieceThatDoesNotLoadIsNamedOnceWithTheReason)
{
    struct Case
    {
        const char *file;
        AudioBytes bytes;
        off_t size; // 0: the bytes' own; else grown sparse to this
        const char *line;
    } cases[] = {
        {"Room", AudioBytes{'M', 'T', 'h', 'd'}, 0,
         "PiloTumbo: music \"Sound/Room.mid\" cannot be loaded (DirectMusic error 0x887811A3: it is not a MIDI "
         "file that can be played (damaged or cut short)); the game plays without music\n"},
        {"Score", SimpleMidi(), (off_t)17 << 20,
         "PiloTumbo: music \"Sound/Score.mid\" cannot be loaded (DirectMusic error 0x887812F0: it holds more "
         "than any tune, over 16 MB or over a million events); the game plays without music\n"},
    };
    for (const Case &c : cases)
    {
        const std::string relative = std::string("Sound/") + c.file + ".mid";
        Write(relative, c.bytes);
        if (c.size)
        {
            ASSERT_EQ(truncate((folder + "/" + relative).c_str(), c.size), 0);
        }
        testing::internal::CaptureStderr();
        EXPECT_FALSE(manager->Init());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        manager->Destroy();
        delete manager;
        manager = new CMusicManager();
        Write(relative, SimpleMidi());
    }
}

// The opening's music asks for the sound font. While its load does not end
// (its file does not answer), the screens' music calls return, sounds are
// heard and the music shuts down.
TEST_F(MusicManagerTest, AFontThatDoesNotLoadHoldsUpNoCallNorTheShutDown)
{
    HeldFont font(folder + "/Held.sf2");
    ASSERT_TRUE(font.Made());
    const char *path = font.Path().c_str();
    AudioTestSetSoundFontPaths(&path, 1);
    WavFormat logo;
    logo.rate = 44100;
    for (int i = 0; i < 4410; ++i)
        PutLE16(&logo.data, 3000);
    Write("sound/Effect/Logo.WAV", MakeWav(logo));
    testing::internal::CaptureStderr(); // the effects not written
    CSoundManager *sounds = new CSoundManager();
    sounds->Init((HWND)&font, DSSCL_PRIORITY);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(manager->Init());
    auto release = [&font] { font.Release(); };

    EXPECT_TRUE(EndsSoon([&] { manager->Play(MUSIC_OPENING); }, release));
    if (!font.Hold(30))
    {
        delete sounds;
        GTEST_SKIP() << "this FluidSynth opens no FIFO as a font: the load cannot be held";
    }
    EXPECT_TRUE(EndsSoon([&] { manager->SetVolume(500); }, release));
    EXPECT_TRUE(EndsSoon([&] { manager->Stop(MUSIC_OPENING); }, release));
    EXPECT_TRUE(EndsSoon([&] { manager->Play(MUSIC_TITLE); }, release));
    sounds->Play(SOUND_LOGO);
    std::vector<float> heard;
    EXPECT_TRUE(EndsSoon([&] { heard = MixLeft(100); }, release));
    ASSERT_EQ(heard.size(), 100u);
    EXPECT_NEAR(heard[50], 3000 / 32768.0f * std::pow(10.0f, -500 / 2000.0f), 1e-4f);
    EXPECT_TRUE(EndsSoon(
        [&]
        {
            manager->Destroy();
            delete manager;
            manager = nullptr;
        },
        release));
    delete sounds;
    font.Release();
    AudioTestWaitForSoundFont(); // the load left behind ends
}

TEST_F(MusicManagerTest, WithoutDirectMusicNothingPlays)
{
    AudioTestFailCall(AUDIO_TEST_CO_CREATE_INSTANCE, REGDB_E_CLASSNOTREG, -1);
    EXPECT_FALSE(manager->Init());
    manager->Play(MUSIC_TITLE);
    manager->Stop(-1);
    EXPECT_EQ(manager->SetVolume(10), -1);
    EXPECT_EQ(LogLines("PlaySegmentEx").size(), 0u);
}

} // namespace
