// soundfixture.h - what the sound and music tests share: a fresh working
// folder (the game reads its files relative to it) and the audio hooks
// reset, with the manual mixer and the call log on.
#ifndef TESTS_GAME_AUDIO_SOUNDFIXTURE_H
#define TESTS_GAME_AUDIO_SOUNDFIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/audiofiles.h"

class SoundFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the working folder, making its folders.
    void Write(const std::string &relative, const AudioBytes &bytes);
    void Remove(const std::string &relative);
    // The log lines that start with prefix.
    static std::vector<std::string> LogLines(const char *prefix);
    // The left channel of the next frames of the mix.
    static std::vector<float> MixLeft(unsigned frames);

    std::string folder;
    std::string previousFolder;
};

#endif
