// performance_test.cpp - MIDI pieces loaded and played through the
// performance on the manual mixer: events at their frames, loops without a
// gap, bursts spread over blocks, the queue, stops, failed loads, and the
// synthesiser with and without a sound font, and while its font loads.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dmusic/sequencer.h"
#include "platform/dmusic.h"
#include "platform/testing.h"
#include "support/audiofiles.h"
#include "support/endssoon.h"
#include "support/heldfont.h"
#include "support/soundfontfile.h"

namespace {

const char *const noFont[] = {"/nonexistent/none.sf2"};

class PerformanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioTestReset();
        AudioTestUseManualMixer(TRUE);
        char pattern[] = "/tmp/dmusictestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_EQ(mkdir((folder + "/Sound").c_str(), 0755), 0);
        ASSERT_TRUE(WriteBytesToFile(folder + "/Sound/Title.mid", SimpleMidi()));
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, NULL, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                   (void **)&loader), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, NULL, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                                   (void **)&performance), S_OK);
        std::wstring wide(folder.begin(), folder.end());
        ASSERT_EQ(loader->SetSearchDirectory(GUID_DirectMusicAllTypes, &wide[0], FALSE), S_OK);
    }
    void TearDown() override
    {
        for (IDirectMusicSegment8 *segment : segments)
            segment->Release();
        if (performance) {
            performance->CloseDown();
            performance->Release();
        }
        if (loader)
            loader->Release();
        ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
        AudioTestReset();
    }

    void Init(const char *const *fonts = noFont, UINT count = 1)
    {
        AudioTestSetSoundFontPaths(fonts, count);
        ASSERT_EQ(performance->InitAudio(NULL, NULL, NULL, DMUS_APATH_DYNAMIC_3D, 128, DMUS_AUDIOF_ALL, NULL), S_OK);
    }
    IDirectMusicSegment8 *Load(const wchar_t *name, HRESULT expected = S_OK)
    {
        IDirectMusicSegment8 *segment = nullptr;
        std::wstring path = name;
        EXPECT_EQ(loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, &path[0],
                                             (void **)&segment), expected);
        if (segment)
            segments.push_back(segment);
        return segment;
    }
    static std::vector<float> Mix(UINT frames)
    {
        std::vector<float> stereo(2 * frames);
        AudioTestMix(stereo.data(), frames);
        return stereo;
    }
    static float Peak(const std::vector<float> &samples)
    {
        float most = 0;
        for (float s : samples)
            most = std::max(most, std::fabs(s));
        return most;
    }
    void SetVolume(LONG volume)
    {
        ASSERT_EQ(performance->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof(volume)), S_OK);
    }
    // The "event" lines of the log from `from` on.
    static std::vector<std::string> Events()
    {
        std::vector<std::string> lines;
        for (int i = AudioTestLogFind("event", 0); i >= 0; i = AudioTestLogFind("event", (UINT)i + 1))
            lines.push_back(AudioTestLogLine((UINT)i));
        return lines;
    }

    std::string folder;
    IDirectMusicLoader8 *loader = nullptr;
    IDirectMusicPerformance8 *performance = nullptr;
    std::vector<IDirectMusicSegment8 *> segments;
};

TEST_F(PerformanceTest, APieceLoopsOnTheFramesOfItsTempoMapWithoutAGap)
{
    Init();
    // Both separators, and a name that differs in case.
    IDirectMusicSegment8 *title = Load(L"sound\\title.MID");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->Download(performance), S_OK);
    ASSERT_EQ(title->SetRepeats(DMUS_SEG_REPEAT_INFINITE), S_OK);
    Mix(1000); // the piece starts at the frame after the call
    AudioTestLogEnable(TRUE);
    ASSERT_EQ(performance->PlaySegmentEx(title, NULL, NULL, DMUS_SEGF_QUEUE | DMUS_SEGF_CONTROL, 0, NULL, NULL, NULL),
              S_OK);
    AudioTestWaitForSoundFont(); // the piece waits for it
    for (int i = 0; i < 200; ++i)
        Mix(1000);
    const std::vector<std::string> expected = {
        "event 1000 192 0 0",  "event 1000 144 60 100",  "event 23050 128 60 0",
        "event 89200 192 0 0", "event 89200 144 60 100", "event 111250 128 60 0",
        "event 177400 192 0 0", "event 177400 144 60 100", "event 199450 128 60 0"};
    EXPECT_EQ(Events(), expected);
    EXPECT_STREQ(AudioTestLogLine(0), "PlaySegmentEx title.MID 0x300");
}

TEST_F(PerformanceTest, AQueuedPieceWaitsAndStopsAreImmediate)
{
    Init();
    MidiTrack other;
    other.Event(0, {0x91, 70, 80});
    other.End(480);
    ASSERT_TRUE(WriteBytesToFile(folder + "/Sound/Room.mid", MakeMidi(0, 480, {other})));
    IDirectMusicSegment8 *title = Load(L"Sound\\Title.mid");
    IDirectMusicSegment8 *room = Load(L"Sound\\Room.mid");
    ASSERT_TRUE(title && room);
    title->SetRepeats(1); // plays twice: 176400 frames
    AudioTestLogEnable(TRUE);
    performance->PlaySegmentEx(title, NULL, NULL, 0x300, 0, NULL, NULL, NULL);
    performance->PlaySegmentEx(room, NULL, NULL, 0x300, 0, NULL, NULL, NULL);
    AudioTestWaitForSoundFont();
    for (int i = 0; i < 180; ++i)
        Mix(1000);
    std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[6], "event 176400 145 70 80");

    // Stop with a segment stops that one; with none, everything.
    performance->Stop(NULL, NULL, 0, 0);
    AudioTestLogClear();
    room->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    performance->PlaySegmentEx(room, NULL, NULL, 0x300, 0, NULL, NULL, NULL);
    Mix(10);
    EXPECT_EQ(performance->Stop(title, NULL, 0, 0), S_OK);
    Mix(30000);
    EXPECT_EQ(Events().size(), 2u); // still looping
    EXPECT_EQ(performance->Stop(NULL, NULL, 0, 0), S_OK);
    Mix(30000);
    EXPECT_EQ(Events().size(), 2u);
    EXPECT_GE(AudioTestLogFind("Stop all 0 0x0", 0), 0);
}

TEST_F(PerformanceTest, MissingAndCorruptFilesFailTheLoad)
{
    Init();
    Load(L"Sound\\Missing.mid", DMUS_E_LOADER_FAILEDOPEN);
    AudioBytes broken = SimpleMidi();
    broken.resize(broken.size() - 1);
    ASSERT_TRUE(WriteBytesToFile(folder + "/Sound/Broken.mid", broken));
    Load(L"Sound\\Broken.mid", DMUS_E_UNSUPPORTED_STREAM);
    AudioTestFailCall(AUDIO_TEST_LOAD_OBJECT, E_OUTOFMEMORY, 1);
    Load(L"Sound\\Title.mid", E_OUTOFMEMORY);
    EXPECT_NE(Load(L"Sound\\Title.mid"), nullptr);

    IDirectMusicPerformance8 *other = nullptr;
    AudioTestFailCall(AUDIO_TEST_CO_CREATE_INSTANCE, REGDB_E_CLASSNOTREG, 1);
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, NULL, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                               (void **)&other), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(other, nullptr);
}

// A file far larger than any tune is refused unread, whatever it begins
// with; one under the size cap holding millions of events is refused as soon
// as the count passes the cap, long before it could cost seconds. The code
// says why, and the loader writes nothing: the caller tells the user.
TEST_F(PerformanceTest, FilesHoldingMoreThanAnyTuneAreRefusedQuickly)
{
    Init();
    const std::string huge = folder + "/Sound/Huge.mid";
    ASSERT_TRUE(WriteBytesToFile(huge, SimpleMidi()));
    ASSERT_EQ(truncate(huge.c_str(), (off_t)2 << 30), 0); // sparse: costs no disk
    AudioBytes flood = FloodedMidi(8388590);
    ASSERT_LT(flood.size(), (size_t)16 << 20);
    ASSERT_TRUE(WriteBytesToFile(folder + "/Sound/Flood.mid", flood));
    for (const wchar_t *name : {L"Sound\\Huge.mid", L"Sound\\Flood.mid"}) {
        testing::internal::CaptureStderr();
        auto start = std::chrono::steady_clock::now();
        Load(name, DMUS_E_LOADER_TOOLARGE);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_LT(seconds, 10.0); // a generous bound: well under a second unloaded
    }
}

// A burst of more events at one time than a block hands over goes in over
// the next blocks while the piece's time waits; what follows keeps its
// distance from the burst's end.
TEST_F(PerformanceTest, ABurstGoesInOverSeveralBlocksAndThePieceWaitsForIt)
{
    Init();
    const size_t perBlock = dmusic::Sequencer::maxEventsPerMix;
    ASSERT_TRUE(WriteBytesToFile(folder + "/Sound/Burst.mid", FloodedMidi(2 * perBlock + 5, 1)));
    IDirectMusicSegment8 *burst = Load(L"Sound\\Burst.mid");
    ASSERT_NE(burst, nullptr);
    AudioTestLogEnable(TRUE);
    performance->PlaySegmentEx(burst, NULL, NULL, 0x300, 0, NULL, NULL, NULL);
    AudioTestWaitForSoundFont();
    for (int i = 0; i < 30; ++i)
        Mix(1000);
    std::map<std::string, size_t> eventsAt; // by output frame
    for (const std::string &line : Events())
        ++eventsAt[line.substr(6, line.find(' ', 6) - 6)];
    const std::map<std::string, size_t> expected = {
        {"0", perBlock}, {"1000", perBlock}, {"2000", 5}, {std::to_string(2000 + 22050), 1}};
    EXPECT_EQ(eventsAt, expected);
    performance->Stop(NULL, NULL, 0, 0);
}

TEST_F(PerformanceTest, WithoutASoundFontOneMessageAndSilence)
{
    Init();
    IDirectMusicSegment8 *title = Load(L"Sound\\Title.mid");
    testing::internal::CaptureStderr();
    performance->PlaySegmentEx(title, NULL, NULL, 0x300, 0, NULL, NULL, NULL);
    EXPECT_FALSE(AudioTestWaitForSoundFont());
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("no sound font loaded (tried /nonexistent/none.sf2)"), std::string::npos) << messages;
    EXPECT_NE(messages.find("fluid-soundfont-gm"), std::string::npos);
    EXPECT_NE(messages.find("PILOTUMBO_SOUNDFONT"), std::string::npos);
    for (float sample : Mix(20000))
        ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(Events().size(), 0u); // the log is off; the events still go in
    AudioTestLogEnable(TRUE);
    Mix(88200);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0], "event 22050 128 60 0");
}

// The fluid-soundfont-gm font is large: one test loads it.
TEST_F(PerformanceTest, WithTheSoundFontAPieceIsAudibleUntilStopped)
{
    const char *font = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (access(font, R_OK) != 0)
        GTEST_SKIP() << "no " << font;
    Init(&font, 1);
    LONG volume = 1000;
    ASSERT_EQ(performance->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof(volume)), S_OK);
    IDirectMusicSegment8 *title = Load(L"Sound\\Title.mid");
    title->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    // The piece waits for the font, so its first note is heard.
    performance->PlaySegmentEx(title, NULL, NULL, 0x300, 0, NULL, NULL, NULL);
    ASSERT_TRUE(AudioTestWaitForSoundFont());
    float playing = Peak(Mix(11025));
    EXPECT_GT(playing, 0.01f);
    EXPECT_LT(playing, 1.0f); // the game's +10 dB does not clip
    performance->Stop(NULL, NULL, 0, 0);
    Mix(2048);
    EXPECT_LT(Peak(Mix(4410)), 1e-4f);
}

// A font whose load does not end (its file does not answer) holds nothing
// up: play, volume and stop return at once and the output goes on. What was
// asked meanwhile is kept: once the font is in, the piece still wanted
// starts at its beginning, at the volume set last; one stopped meanwhile
// stays silent; a performance closed meanwhile leaves the load behind.
TEST_F(PerformanceTest, WhileTheFontLoadsNothingWaitsAndTheRequestsAreKept)
{
    const std::string sine = folder + "/Sine.sf2";
    ASSERT_TRUE(WriteBytesToFile(sine, SineSoundFont()));
    IDirectMusicSegment8 *title = Load(L"Sound\\Title.mid");
    ASSERT_NE(title, nullptr);
    title->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    enum Meanwhile { NOTHING_MORE, STOPPED, CLOSED };
    for (Meanwhile meanwhile : {NOTHING_MORE, STOPPED, CLOSED}) {
        SCOPED_TRACE(meanwhile);
        HeldFont font(folder + "/Held" + std::to_string(meanwhile) + ".sf2");
        ASSERT_TRUE(font.Made());
        const char *const fonts[] = {font.Path().c_str(), sine.c_str()};
        Init(fonts, 2);
        auto release = [&font] { font.Release(); };
        EXPECT_TRUE(EndsSoon([&] { performance->PlaySegmentEx(title, NULL, NULL, 0x300, 0, NULL, NULL, NULL); },
                             release));
        if (!font.Hold(30))
            GTEST_SKIP() << "this FluidSynth opens no FIFO as a font: the load cannot be held";
        EXPECT_TRUE(EndsSoon([&] { SetVolume(-2000); }, release));
        if (meanwhile == STOPPED) {
            EXPECT_TRUE(EndsSoon([&] { performance->Stop(NULL, NULL, 0, 0); }, release));
        }
        ULONGLONG mixed = AudioTestFramesMixed();
        EXPECT_TRUE(EndsSoon([] { Mix(4410); }, release));
        EXPECT_EQ(AudioTestFramesMixed(), mixed + 4410);
        if (meanwhile == CLOSED) {
            EXPECT_TRUE(EndsSoon([&] { performance->CloseDown(); }, release));
            font.Release();
            EXPECT_TRUE(AudioTestWaitForSoundFont()); // the load left behind ends and cleans up
            continue;
        }

        AudioTestLogEnable(TRUE);
        AudioTestLogClear();
        font.Release();
        ASSERT_TRUE(AudioTestWaitForSoundFont()); // the sine font, after the held one failed
        const std::string start = std::to_string(AudioTestFramesMixed());
        float quiet = Peak(Mix(11025)); // at the volume set meanwhile
        SetVolume(1000);
        float loud = Peak(Mix(4410));
        if (meanwhile == NOTHING_MORE) {
            ASSERT_GE(Events().size(), 2u);
            EXPECT_EQ(Events()[0], "event " + start + " 192 0 0");
            EXPECT_EQ(Events()[1], "event " + start + " 144 60 100");
            EXPECT_GT(loud, 0.01f);
            // 30 dB apart: a level a 31.6th of the other.
            EXPECT_GT(quiet, loud / 100);
            EXPECT_LT(quiet, loud / 10);
        } else {
            EXPECT_EQ(Events().size(), 0u);
            EXPECT_LT(loud, 1e-4f);
        }
        AudioTestLogEnable(FALSE);
        performance->CloseDown();
    }
}

} // namespace
