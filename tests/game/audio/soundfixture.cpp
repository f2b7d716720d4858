// soundfixture.cpp - the working folder and audio hooks of the sound tests.
#include "soundfixture.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/testing.h"

// Records the folder to come back to, then makes a fresh folder under /tmp and enters it, so every
// relative path the game opens resolves inside it. The hooks are then reset, the manual mixer is
// switched on, the sound font is pointed at a path that does not exist and the call log is
// enabled; a test that needs a font sets its own path after this.
void SoundFolderTest::SetUp()
{
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    previousFolder = here;
    // mkdtemp fills in the six X's in place, so pattern itself holds the new folder's name
    // afterwards.
    char pattern[] = "/tmp/gamesoundXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    ASSERT_EQ(chdir(folder.c_str()), 0);
    AudioTestReset();
    AudioTestUseManualMixer(TRUE);
    const char *noFont = "/nonexistent/none.sf2";
    AudioTestSetSoundFontPaths(&noFont, 1);
    AudioTestLogEnable(TRUE);
}

void SoundFolderTest::TearDown()
{
    ASSERT_EQ(chdir(previousFolder.c_str()), 0);
    // The working folder is left first, so the process is not standing inside the folder that rm
    // -rf deletes.
    ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
    AudioTestReset();
}

void SoundFolderTest::Write(const std::string &relative, const AudioBytes &bytes)
{
    // Only the part before the last slash is a folder: "sound/Effect/Logo.WAV" makes sound/Effect,
    // and a bare name such as "cut.wav" makes none.
    size_t slash = relative.find_last_of('/');
    if (slash != std::string::npos) {
        ASSERT_EQ(system(("mkdir -p '" + folder + "/" + relative.substr(0, slash) + "'").c_str()), 0);
    }
    ASSERT_TRUE(WriteBytesToFile(folder + "/" + relative, bytes));
}

void SoundFolderTest::Remove(const std::string &relative)
{
    ASSERT_EQ(unlink((folder + "/" + relative).c_str()), 0);
}

std::vector<std::string> SoundFolderTest::LogLines(const char *prefix)
{
    std::vector<std::string> lines;
    // Each search starts one past the last match and stops when the find gives a negative index,
    // so lines come in log order and each appears at most once.
    for (int i = AudioTestLogFind(prefix, 0); i >= 0; i = AudioTestLogFind(prefix, (UINT)i + 1))
        lines.push_back(AudioTestLogLine((UINT)i));
    return lines;
}

std::vector<float> SoundFolderTest::MixLeft(unsigned frames)
{
    // The mix is interleaved stereo with two floats per frame, so frame i's left sample is at 2 *
    // i; for 3 frames that is indices 0, 2 and 4 of 6.
    std::vector<float> stereo(2 * frames);
    AudioTestMix(stereo.data(), frames);
    std::vector<float> left(frames);
    for (unsigned i = 0; i < frames; ++i)
        left[i] = stereo[2 * i];
    return left;
}
