// soundmanager_test.cpp - the sound manager headless, through the manual
// mixer and the call log: nineteen buffers from nineteen files, how long
// and how loud a sound plays, the platform's Play and Stop rules as the
// screens use them, lost buffers, empty slots and a missing device.
#include <algorithm>
#include <cmath>

#include "audio/csoundbuffer.h"
#include "audio/csoundmanager.h"
#include "platform/testing.h"
#include "soundfixture.h"

namespace
{

// Kept in sound id order: index n names the file for sound n. "win" is lower case here, while the
// missing-file test writes "Win.wav" to see which spelling is opened.
const char *const kNames[SOUND_COUNT] = {
    "Pig_Shit",     "Tree_Absorb",  "Tree_Grow",      "Stone_Fly",         "Stone_Land",
    "win",          "Lose",         "Time_Under5",    "TreeFolk_Step",     "TreeFolk_Swing_Under45",
    "TreeFolk_Swing_Over45", "Fruit_Fly", "Fruit_Change", "CenterTree_Get", "Logo",
    "Mouse_Cursor", "Title_Click",  "Shake_Fruit",    "Fruit_Terminate"};

// Sound n: (n + 1) x 100 frames at 44100 Hz of the 16-bit value 3000 + n.
WavFormat SoundFormat(int n)
{
    WavFormat wav;
    wav.rate = 44100;
    wav.data.clear();
    // For mono 16-bit, sound n's data is (n + 1) * 200 bytes; for Logo, n = 14, that is 1500
    // frames of 3014.
    for (int i = 0; i < (n + 1) * 100; ++i)
        PutLE16(&wav.data, (uint16_t)(3000 + n));
    return wav;
}

// The sample is scaled by 32768 into [-1, 1) and multiplied by 10^(-500/2000) ≈ 0.562, a gain of
// -500 in hundredths of a decibel. For Logo that is 3014 / 32768 ≈ 0.0920, then ≈ 0.0517.
float Heard(int n) { return (3000 + n) / 32768.0f * std::pow(10.0f, -500 / 2000.0f); }

class SoundManagerTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        for (int n = 0; n < SOUND_COUNT; ++n)
            Write(std::string("sound/Effect/") + kNames[n] + ".WAV", MakeWav(SoundFormat(n)));
    }
    void TearDown() override
    {
        // manager is null when a test never called Start. Once it is deleted, no buffer the test
        // made may still be alive.
        delete manager;
        EXPECT_EQ(AudioTestLiveBuffers(), 0u);
        SoundFolderTest::TearDown();
    }
    void Start()
    {
        manager = new CSoundManager();
        EXPECT_EQ(manager->Init(window, DSSCL_PRIORITY), S_OK);
    }
    bool Playing(int id)
    {
        DWORD status = 0;
        manager->GetSound(id)->GetBuffer(0)->GetStatus(&status);
        return (status & DSBSTATUS_PLAYING) != 0;
    }

    // Only the address of the manager field is used here, as a value that is never dereferenced as
    // a window.
    HWND window = (HWND)&manager; // any window token
    CSoundManager *manager = nullptr;
};

TEST_F(SoundManagerTest, InitMakesNineteenBuffersOfTheFilesExactSizes)
{
    Start();
    std::vector<std::string> made = LogLines("CreateSoundBuffer");
    ASSERT_EQ(made.size(), (size_t)SOUND_COUNT);
    // Each buffer holds exactly its file's data bytes: sound 0 gives 100 frames × 2 bytes = 200,
    // and sound 18 gives 3800.
    for (int n = 0; n < SOUND_COUNT; ++n)
        EXPECT_EQ(made[n], "CreateSoundBuffer flags=0x80 bytes=" + std::to_string((n + 1) * 200) +
                               " format=1,1,44100,16");
    EXPECT_EQ(LogLines("SetCooperativeLevel 2").size(), 1u);
    // Each buffer was filled once, whole.
    EXPECT_EQ(LogLines("Lock 0 ").size(), (size_t)SOUND_COUNT);
    EXPECT_EQ(CSoundManager::GetInstance(), manager);
}

TEST_F(SoundManagerTest, ASoundLastsItsLengthAtMinusFiveDecibels)
{
    Start();
    manager->Play(SOUND_LOGO); // 1500 frames
    // After 1499 of Logo's 1500 frames it still plays. The next two frames give its last sample
    // and then silence, by which time its status no longer shows playing.
    std::vector<float> left = MixLeft(1499);
    EXPECT_NEAR(left[0], Heard(SOUND_LOGO), 1e-6);
    EXPECT_NEAR(left[1498], Heard(SOUND_LOGO), 1e-6);
    EXPECT_TRUE(Playing(SOUND_LOGO));
    left = MixLeft(2);
    EXPECT_NEAR(left[0], Heard(SOUND_LOGO), 1e-6);
    EXPECT_EQ(left[1], 0.0f);
    EXPECT_FALSE(Playing(SOUND_LOGO));
}

TEST_F(SoundManagerTest, ASecondPlayGoesOnAndStopThenPlayRestarts)
{
    Start();
    manager->Play(SOUND_TITLE_CLICK); // 1700 frames
    MixLeft(1000);
    // 1000 of the 1700 frames have been mixed, so if the second Play neither restarts nor doubles
    // the sound, 700 remain: left[699] is the sound and left[700] is silence.
    manager->Play(SOUND_TITLE_CLICK); // neither restarted nor doubled
    std::vector<float> left = MixLeft(800);
    EXPECT_NEAR(left[0], Heard(SOUND_TITLE_CLICK), 1e-6);
    EXPECT_NEAR(left[699], Heard(SOUND_TITLE_CLICK), 1e-6);
    EXPECT_EQ(left[700], 0.0f);

    // The room's button sound and the terminate effect restart each time.
    for (int id : {(int)SOUND_MOUSE_CURSOR, (int)SOUND_FRUIT_TERMINATE})
    {
        manager->Play(id);
        MixLeft(1000);
        manager->Stop(id);
        // Stop rewinds, so this Play starts again at frame 0 and sounds for exactly its length.
        // For the mouse cursor, id 15, that is 1600 frames: left[1599] is heard and left[1600] is
        // silent.
        manager->Play(id);
        unsigned length = (unsigned)(id + 1) * 100;
        left = MixLeft(length + 1);
        EXPECT_NEAR(left[length - 1], Heard(id), 1e-6) << id;
        EXPECT_EQ(left[length], 0.0f) << id;
    }
    // Two sounds add.
    manager->Play(SOUND_PIG_SHIT);
    manager->Play(SOUND_TREE_ABSORB);
    // On the first frame both sounds play at once, so the mix is the sum of their two levels.
    EXPECT_NEAR(MixLeft(1)[0], Heard(0) + Heard(1), 1e-6);
}

TEST_F(SoundManagerTest, ALostBufferIsRefilledFromTheStart)
{
    Start();
    manager->Play(SOUND_STONE_FLY);
    MixLeft(100);
    AudioTestLoseBuffers();
    AudioTestLogClear();
    // The next Restore is refused once with DSERR_BUFFERLOST and succeeds when tried again. The
    // buffer is then refilled with all of Stone_Fly's 400 frames, 800 bytes, from offset 0.
    AudioTestFailCall(AUDIO_TEST_RESTORE, DSERR_BUFFERLOST, 1);
    manager->Play(SOUND_STONE_FLY);
    EXPECT_EQ(LogLines("Restore").size(), 2u); // once refused, then restored
    EXPECT_EQ(LogLines("Lock 0 800").size(), 1u);
    // The sound plays its 400 frames from the start, not from frame 100 where it was lost.
    std::vector<float> left = MixLeft(400);
    EXPECT_NEAR(left[0], Heard(SOUND_STONE_FLY), 1e-6);
    EXPECT_NEAR(left[399], Heard(SOUND_STONE_FLY), 1e-6);
}

TEST_F(SoundManagerTest, UnplayableFilesEmptyTheirSlotsAndEmptySlotsDoNothing)
{
    // Each variant breaks a single field of a valid mono 16-bit file: no channels, 24 bits, or a
    // block align of 4 where a frame is 2 bytes.
    WavFormat mono = SoundFormat(0);
    WavFormat zeroChannels = mono;
    zeroChannels.channels = 0;
    zeroChannels.blockAlign = 2;
    WavFormat bits24 = mono;
    bits24.bits = 24;
    WavFormat badAlign = mono;
    badAlign.blockAlign = 4;
    Write("sound/Effect/Pig_Shit.WAV", MakeWav(zeroChannels));
    Write("sound/Effect/Tree_Absorb.WAV", MakeWav(bits24));
    Write("sound/Effect/Tree_Grow.WAV", MakeWav(badAlign));
    Remove("sound/Effect/Stone_Fly.WAV");
    AudioBytes cut = MakeWav(mono);
    // 30 bytes reach past the RIFF header into the format chunk but stop before its end.
    cut.resize(30); // inside the format chunk
    // The game asks for "sound\Effect\win.WAV": this is the file it opens.
    Remove("sound/Effect/win.WAV");
    Write("sound/Effect/Win.wav", cut);
    testing::internal::CaptureStderr();
    Start();
    const std::string said = testing::internal::GetCapturedStderr();
    // Ids 0, 1, 2, 3 and 5 are the five files broken or removed above.
    for (int id : {0, 1, 2, 3, 5})
        EXPECT_EQ(manager->GetSound(id), nullptr) << id;
    // Each is named on a line with why, as the disk spells the file opened
    // or looked for.
    EXPECT_NE(said.find("sound effect \"sound/Effect/Stone_Fly.WAV\" cannot be read: the file is missing\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("sound effect \"sound/Effect/Win.wav\" cannot be read: it is not a whole RIFF WAVE"),
              std::string::npos)
        << said;
    // Exactly five lines of reasons, one for each file that failed.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 5) << said;
    // Stone_Land, id 4, was left untouched and still loads.
    EXPECT_NE(manager->GetSound(4), nullptr);
    AudioTestLogClear();
    // Empty slots, -1, SOUND_COUNT and 1000 all reach no buffer, so the log stays empty.
    for (int id : {-1, 0, 3, (int)SOUND_COUNT, 1000})
    {
        manager->Play(id);
        manager->Stop(id);
    }
    EXPECT_EQ(AudioTestLogCount(), 0u);
}

TEST_F(SoundManagerTest, WithoutDirectSoundEverySlotStaysEmpty)
{
    // DirectSound creation fails once. The manager then has no device, and CreateSound and
    // SetPrimaryFormat answer CO_E_NOTINITIALIZED.
    AudioTestFailCall(AUDIO_TEST_DIRECT_SOUND_CREATE, DSERR_NODRIVER, 1);
    Start();
    EXPECT_EQ(manager->GetDirectSound(), nullptr);
    for (int id = 0; id < SOUND_COUNT; ++id)
    {
        EXPECT_EQ(manager->GetSound(id), nullptr);
        manager->Play(id);
        manager->Stop(id);
    }
    CSoundBuffer *sound = nullptr;
    EXPECT_EQ(manager->CreateSound(&sound, "sound\\Effect\\Logo.WAV", 0x80, GUID_NULL, 1), CO_E_NOTINITIALIZED);
    EXPECT_EQ(manager->SetPrimaryFormat(2, 22050, 16), CO_E_NOTINITIALIZED);
}

TEST_F(SoundManagerTest, MoreBuffersDuplicateTheFirstAndThePrimaryFormatIsSet)
{
    Start();
    CSoundBuffer *sound = nullptr;
    AudioTestLogClear();
    // A count of 3 makes one buffer from the file and two duplicates, so buffers 0 to 2 exist and
    // index 3 gives null.
    ASSERT_EQ(manager->CreateSound(&sound, "sound\\Effect\\Logo.WAV", DSBCAPS_CTRLVOLUME, GUID_NULL, 3), S_OK);
    EXPECT_EQ(LogLines("DuplicateSoundBuffer").size(), 2u);
    ASSERT_NE(sound->GetBuffer(2), nullptr);
    EXPECT_EQ(sound->GetBuffer(3), nullptr);
    // Busy buffers: each Play takes a free one; with all busy, one of them.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sound->Play(0, 0, 0, -1, 0), DS_OK);
    // Four Plays over three buffers leave three copies sounding: 3 × 3014 / 32768 ≈ 0.276. This is
    // below 1, so the min does not clip it.
    EXPECT_NEAR(MixLeft(1)[0], std::min(1.0f, 3 * (3000 + 14) / 32768.0f), 1e-6);
    delete sound;
    EXPECT_EQ(manager->SetPrimaryFormat(2, 22050, 16), DS_OK);
    // The logged format reads 1, then channels, rate and bits, as the call gave them.
    EXPECT_EQ(LogLines("SetFormat 1,2,22050,16").size(), 1u);
    // A null out pointer or a count of 0 is refused with E_INVALIDARG, and a file that is not
    // there gives E_FAIL.
    EXPECT_EQ(manager->CreateSound(nullptr, "x", 0x80, GUID_NULL, 1), E_INVALIDARG);
    EXPECT_EQ(manager->CreateSound(&sound, "x", 0x80, GUID_NULL, 0), E_INVALIDARG);
    EXPECT_EQ(manager->CreateSound(&sound, "sound\\Effect\\None.WAV", 0x80, GUID_NULL, 1), E_FAIL);
}

} // namespace
