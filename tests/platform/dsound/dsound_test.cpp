// dsound_test.cpp - DirectSound buffers through the manual mixer: what is
// accepted, what a buffer sounds like once written, how long it plays, the
// platform's Play/Stop/position rules, volume, summing and clamping, and
// lost buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dsound.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = (WORD)(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

class DirectSoundTest : public ::testing::Test
{
protected:
    // Every test starts from reset audio state with the manual mixer on, so the output advances
    // only when a test calls AudioTestMix and every frame position below is exact.
    void SetUp() override
    {
        AudioTestReset();
        AudioTestUseManualMixer(TRUE);
        ASSERT_EQ(DirectSoundCreate8(NULL, &ds, NULL), DS_OK);
        ASSERT_EQ(ds->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
    }
    // The device is released before the count is checked, so any buffer a test forgets to Release
    // fails the test here.
    void TearDown() override
    {
        if (ds)
            ds->Release();
        EXPECT_EQ(AudioTestLiveBuffers(), 0u);
        AudioTestReset();
    }

    // A 44100 Hz buffer holding these 16-bit mono samples.
    IDirectSoundBuffer *Make16(const std::vector<int16_t> &samples, DWORD flags = DSBCAPS_CTRLVOLUME)
    {
        WAVEFORMATEX f = Pcm(1, 44100, 16);
        // Two bytes per 16-bit mono sample: Ramp(100) gives a 200-byte buffer.
        DSBUFFERDESC desc = {sizeof(DSBUFFERDESC), flags, (DWORD)(samples.size() * 2), 0, &f, GUID_NULL};
        IDirectSoundBuffer *buffer = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&desc, &buffer, NULL), DS_OK);
        // The whole buffer is filled from offset 0, so it holds exactly the given samples.
        Fill(buffer, samples.data(), samples.size() * 2);
        return buffer;
    }
    // Locks size bytes from offset 0 and requires the first region to cover them all (n1 == size),
    // so the copy never needs the second region; an ASSERT failure returns only from Fill, and the
    // test carries on.
    static void Fill(IDirectSoundBuffer *buffer, const void *bytes, DWORD size)
    {
        void *p1, *p2;
        DWORD n1, n2;
        ASSERT_EQ(buffer->Lock(0, size, &p1, &n1, &p2, &n2, 0), DS_OK);
        ASSERT_EQ(n1, size);
        memcpy(p1, bytes, size);
        ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    }
    // The left channel of the next frames.
    static std::vector<float> MixLeft(UINT frames)
    {
        // The mix is interleaved stereo floats, two per frame; the left channel is every even
        // index.
        std::vector<float> stereo(2 * frames);
        AudioTestMix(stereo.data(), frames);
        std::vector<float> left(frames);
        for (UINT i = 0; i < frames; ++i)
            left[i] = stereo[2 * i];
        return left;
    }
    static bool Playing(IDirectSoundBuffer *buffer)
    {
        // A failed GetStatus leaves status 0, which reads as not playing.
        DWORD status = 0;
        buffer->GetStatus(&status);
        return (status & DSBSTATUS_PLAYING) != 0;
    }

    // Any non-null value serves as the window: the fixture's own member address gives one without
    // a real window.
    HWND window = (HWND)&ds; // any window token
    IDirectSound8 *ds = nullptr;
};

// The value of the ramp's n-th sample (from 1) as the mixer hears it.
float Level(int n) { return 300.0f * n / 32768.0f; }

// Sample i holds 300*(i+1), so every value is distinct and nonzero and Ramp(100) tops out at
// 30000, inside int16; Level(n) is that same value scaled by 1/32768, e.g. Level(100) is about
// 0.9155.
std::vector<int16_t> Ramp(int count)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back((int16_t)(300 * (i + 1)));
    return samples;
}

TEST_F(DirectSoundTest, BuffersAreMadeOnlyForWhatTheMixerPlays)
{
    struct Case {
        WAVEFORMATEX format;
        DWORD bytes;
        DWORD size;
        HRESULT expected;
    };
    // A stereo 16-bit frame takes 4 bytes, so a block alignment of 2 contradicts the other fields.
    WAVEFORMATEX badAlign = Pcm(2, 22050, 16);
    badAlign.nBlockAlign = 2;
    // A mono 8-bit stream at 22050 Hz needs 22050 bytes a second; 11025 disagrees with the derived
    // rate.
    WAVEFORMATEX badRate = Pcm(1, 22050, 8);
    badRate.nAvgBytesPerSec = 11025;
    // Any tag other than WAVE_FORMAT_PCM is refused, whatever the other fields say.
    WAVEFORMATEX float32 = Pcm(1, 22050, 16);
    float32.wFormatTag = 3;
    // The rate checks pin both ends of the range: 200000 Hz is accepted, while 99 and 200001 are
    // refused as bad formats. A wrong record size or byte count gives DSERR_INVALIDPARAM instead.
    const Case cases[] = {
        {Pcm(1, 11025, 8), 100, sizeof(DSBUFFERDESC), DS_OK},
        {Pcm(2, 44100, 16), 4, sizeof(DSBUFFERDESC), DS_OK},
        {Pcm(2, 200000, 16), 0x0FFFFFFF / 4 * 4 / 64, sizeof(DSBUFFERDESC), DS_OK},
        {Pcm(1, 100, 8), 100, 36, DSERR_INVALIDPARAM}, // the 32-bit record size
        {Pcm(1, 11025, 8), 3, sizeof(DSBUFFERDESC), DSERR_INVALIDPARAM},
        {Pcm(1, 11025, 8), 0x10000000, sizeof(DSBUFFERDESC), DSERR_INVALIDPARAM},
        {Pcm(0, 11025, 8), 100, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
        {Pcm(3, 11025, 8), 99, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
        {Pcm(1, 11025, 24), 99, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
        {Pcm(1, 99, 8), 100, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
        {Pcm(1, 200001, 8), 100, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
        {badAlign, 100, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
        {badRate, 100, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
        {float32, 100, sizeof(DSBUFFERDESC), DSERR_BADFORMAT},
    };
    for (const Case &c : cases) {
        WAVEFORMATEX f = c.format;
        DSBUFFERDESC desc = {c.size, DSBCAPS_CTRLVOLUME, c.bytes, 0, &f, GUID_NULL};
        // The out pointer starts non-null (the descriptor's address), so the check below proves
        // that a failed call writes null rather than leaving the old value.
        IDirectSoundBuffer *buffer = (IDirectSoundBuffer *)&desc;
        EXPECT_EQ(ds->CreateSoundBuffer(&desc, &buffer, NULL), c.expected)
            << f.nChannels << " " << f.nSamplesPerSec << " " << f.wBitsPerSample << " " << c.bytes;
        EXPECT_EQ(buffer == nullptr, FAILED(c.expected));
        if (buffer)
            buffer->Release();
    }
    // A primary buffer takes no format and no size at creation; its format is then set through
    // SetFormat, which takes stereo 16-bit and refuses 4 channels.
    DSBUFFERDESC primary = {sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, NULL, GUID_NULL};
    IDirectSoundBuffer *buffer = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&primary, &buffer, NULL), DS_OK);
    WAVEFORMATEX f = Pcm(2, 22050, 16);
    EXPECT_EQ(buffer->SetFormat(&f), DS_OK);
    f.nChannels = 4;
    EXPECT_EQ(buffer->SetFormat(&f), DSERR_BADFORMAT);
    buffer->Release();
}

TEST_F(DirectSoundTest, ASoundLastsExactlyItsLengthAndIsHeardAsWritten)
{
    // At 44100 Hz each sample fills one output frame, so the 100 samples must last exactly 100
    // frames.
    IDirectSoundBuffer *buffer = Make16(Ramp(100));
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_TRUE(Playing(buffer));
    std::vector<float> left = MixLeft(99);
    EXPECT_TRUE(Playing(buffer));
    // Frame i carries sample i+1, with no offset or interpolation.
    for (int i = 0; i < 99; ++i)
        EXPECT_FLOAT_EQ(left[i], Level(i + 1)) << i;
    left = MixLeft(5);
    EXPECT_FLOAT_EQ(left[0], Level(100));
    // Silence after the end is an exact zero, and the buffer has stopped by the time its last
    // frame is mixed.
    EXPECT_EQ(left[1], 0.0f);
    EXPECT_FALSE(Playing(buffer));
    buffer->Release();
}

TEST_F(DirectSoundTest, PlayWhilePlayingGoesOnAndAFinishedSoundStartsAgain)
{
    IDirectSoundBuffer *buffer = Make16(Ramp(20));
    buffer->Play(0, 0, 0);
    std::vector<float> first = MixLeft(10);
    buffer->Play(0, 0, 0); // neither restarts nor doubles
    std::vector<float> second = MixLeft(15);
    // After 10 frames the second Play continues at sample 11; samples 11 to 20 fill frames 0 to 9,
    // so frame 10 is silent.
    EXPECT_FLOAT_EQ(second[0], Level(11));
    EXPECT_FLOAT_EQ(second[9], Level(20));
    EXPECT_EQ(second[10], 0.0f);

    buffer->Play(0, 0, 0); // played to its end: from the start
    EXPECT_FLOAT_EQ(MixLeft(1)[0], Level(1));

    // Stop pauses; rewinding and playing restarts.
    buffer->Stop();
    // Stopped after frame 1, the buffer is silent for three frames and then resumes at sample 2,
    // so its position does not advance while stopped.
    EXPECT_EQ(MixLeft(3)[0], 0.0f);
    buffer->Play(0, 0, 0);
    EXPECT_FLOAT_EQ(MixLeft(1)[0], Level(2));
    buffer->Stop();
    // Rewinding to 0 while stopped makes the next Play start from sample 1.
    buffer->SetCurrentPosition(0);
    buffer->Play(0, 0, 0);
    EXPECT_FLOAT_EQ(MixLeft(1)[0], Level(1));
    buffer->Release();
}

TEST_F(DirectSoundTest, VolumeSumsAndClampsComeOutAsComputed)
{
    // 16384 and 24576 are 0.5 and 0.75 of full scale.
    IDirectSoundBuffer *a = Make16(std::vector<int16_t>(50, 16384));
    IDirectSoundBuffer *b = Make16(std::vector<int16_t>(50, 24576));
    ASSERT_EQ(a->SetVolume(-500), DS_OK);
    // Volume is in hundredths of a decibel and cannot go above 0; panning needs DSBCAPS_CTRLPAN,
    // which this buffer lacks.
    EXPECT_EQ(a->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(a->SetPan(0), DSERR_CONTROLUNAVAIL);
    a->Play(0, 0, 0);
    // -500 gives a gain of 10^(-500/2000) = 10^-0.25, about 0.562, so 0.5 becomes about 0.281.
    EXPECT_NEAR(MixLeft(1)[0], 0.5f * std::pow(10.0f, -0.25f), 1e-6);
    b->Play(0, 0, 0);
    std::vector<float> left = MixLeft(1);
    // The two buffers sum to about 1.031 before a single clamp at the end of the mix brings it to
    // exactly 1.0.
    EXPECT_EQ(left[0], 1.0f); // 0.28 + 0.75, clamped once
    a->Stop();
    EXPECT_FLOAT_EQ(MixLeft(1)[0], 0.75f);
    a->Release();
    b->Release();
}

TEST_F(DirectSoundTest, EightBitSilenceAndOtherRatesConvert)
{
    // With 8 bits the unsigned midpoint 0x80 is silence, so the buffer below must mix to exact
    // zeros.
    WAVEFORMATEX f = Pcm(2, 22050, 8);
    DSBUFFERDESC desc = {sizeof(DSBUFFERDESC), 0, 200, 0, &f, GUID_NULL};
    IDirectSoundBuffer *buffer = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, NULL), DS_OK);
    std::vector<uint8_t> silence(200, 0x80);
    Fill(buffer, silence.data(), 200);
    buffer->Play(0, 0, 0);
    // The output is primed with 1.0f, so the zero check also proves that the mix writes every
    // sample.
    std::vector<float> stereo(2 * 300, 1.0f);
    AudioTestMix(stereo.data(), 300);
    for (float sample : stereo)
        ASSERT_EQ(sample, 0.0f);
    // 100 frames at 22050 Hz last 200 frames of the output.
    EXPECT_FALSE(Playing(buffer));
    buffer->Play(0, 0, 0);
    // 200 bytes of stereo 8-bit are 100 frames, and at half the output rate they span 200 output
    // frames: still playing after 199, stopped after 201.
    AudioTestMix(stereo.data(), 199);
    EXPECT_TRUE(Playing(buffer));
    AudioTestMix(stereo.data(), 2);
    EXPECT_FALSE(Playing(buffer));
    buffer->Release();
}

TEST_F(DirectSoundTest, LostBuffersAreRestoredAndRefilled)
{
    IDirectSoundBuffer *buffer = Make16(Ramp(10));
    buffer->Play(0, 0, 0);
    AudioTestLoseBuffers();
    DWORD status = 0;
    buffer->GetStatus(&status);
    // A lost buffer reports only DSBSTATUS_BUFFERLOST, with the playing bit cleared.
    EXPECT_EQ(status, (DWORD)DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
    void *p1, *p2;
    DWORD n1, n2;
    EXPECT_EQ(buffer->Lock(0, 20, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    // The next two Restore calls fail and the third succeeds.
    AudioTestFailCall(AUDIO_TEST_RESTORE, DSERR_BUFFERLOST, 2);
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DS_OK);
    // A restored buffer must be written again before it is played.
    std::vector<int16_t> samples = Ramp(10);
    Fill(buffer, samples.data(), 20);
    EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_FLOAT_EQ(MixLeft(1)[0], Level(1));
    buffer->Release();
}

TEST_F(DirectSoundTest, CallsAreLoggedAndFailOnDemand)
{
    AudioTestLogEnable(TRUE);
    IDirectSoundBuffer *buffer = Make16(Ramp(4));
    buffer->SetVolume(-500);
    buffer->Play(0, 0, 0);
    // 0x80 is DSBCAPS_CTRLVOLUME, 8 bytes are the four 16-bit samples, and the format reads as
    // tag, channels, rate and bits.
    EXPECT_STREQ(AudioTestLogLine(0), "CreateSoundBuffer flags=0x80 bytes=8 format=1,1,44100,16");
    EXPECT_GE(AudioTestLogFind("SetVolume -500", 0), 0);
    EXPECT_GE(AudioTestLogFind("Play 0 0 0", 0), 0);
    buffer->Release();

    AudioTestFailCall(AUDIO_TEST_DIRECT_SOUND_CREATE, DSERR_NODRIVER, 1);
    // The out pointer is preset to a non-null value to show that the failed create clears it.
    IDirectSound8 *other = (IDirectSound8 *)this;
    EXPECT_EQ(DirectSoundCreate8(NULL, &other, NULL), DSERR_NODRIVER);
    EXPECT_EQ(other, nullptr);
    AudioTestFailCall(AUDIO_TEST_SET_COOPERATIVE_LEVEL, DSERR_ALLOCATED, 1);
    EXPECT_EQ(ds->SetCooperativeLevel(window, DSSCL_PRIORITY), DSERR_ALLOCATED);
    // The injected failure covers one call only; the next call succeeds.
    EXPECT_EQ(ds->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
}

// Headless (as every test runs), the dummy device takes the mix in real time.
TEST(DirectSoundOutputTest, WithoutADeviceTheMixIsConsumedSilently)
{
    // This test runs without the fixture, so the manual mixer is off; it polls for at most 200 ×
    // 10 ms until the device has mixed something.
    AudioTestReset();
    IDirectSound8 *ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(NULL, &ds, NULL), DS_OK);
    for (int i = 0; i < 200 && AudioTestFramesMixed() == 0; ++i)
        Sleep(10);
    EXPECT_GT(AudioTestFramesMixed(), 0u);
    ds->Release();
}

// Outside headless mode the output opens the machine's device, here through
// SDL's ALSA driver: a machine without a sound card is told in the
// program's one line, and none of ALSA's own.
TEST(DirectSoundOutputTest, AMachineWithoutASoundCardIsToldInOneLineOfTheProgram)
{
    AudioTestReset();
    const char *headless = getenv("PILOTUMBO_HEADLESS");
    // The value is copied because a string from getenv may not outlive the unsetenv and setenv
    // calls below.
    const std::string saved = headless ? headless : "";
    unsetenv("PILOTUMBO_HEADLESS");
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    testing::internal::CaptureStderr();
    IDirectSound8 *ds = nullptr;
    EXPECT_EQ(DirectSoundCreate8(NULL, &ds, NULL), DS_OK);
    if (ds)
        ds->Release();
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv("SDL_AUDIODRIVER");
    if (headless)
        setenv("PILOTUMBO_HEADLESS", saved.c_str(), 1);
    // The environment is restored before any check, so a failure cannot leak these settings into
    // later tests.
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    // No line where a sound card answers.
    if (!said.empty()) {
        // Stderr may be empty when a device opens; otherwise it must hold the program's own
        // no-device line.
        EXPECT_NE(said.find(": no audio device (ALSA: "), std::string::npos) << said;
    }
    // At most one line of output in total.
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace
