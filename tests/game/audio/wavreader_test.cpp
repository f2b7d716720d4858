// wavreader_test.cpp - the WAV reader: well-formed files of every layout
// give their exact format and bytes, truncated and corrupt files leave the
// size 0, memory blocks read alike, and written files read back.
#include <cstring>

#include "audio/cwavreader.h"
#include "soundfixture.h"

namespace
{

class WavReaderTest : public SoundFolderTest
{
};

// Room is asked for 10 bytes beyond GetSize, so a reader that handed out more than its size would
// show it. The result keeps only the bytes Read reports.
AudioBytes ReadAll(CWavReader &reader)
{
    AudioBytes bytes(reader.GetSize() + 10);
    DWORD read = 0;
    EXPECT_EQ(reader.Read(bytes.data(), (DWORD)bytes.size(), &read), S_OK);
    bytes.resize(read);
    return bytes;
}

TEST_F(WavReaderTest, WellFormedFilesGiveTheirExactFormatAndBytes)
{
    struct Case
    {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        AudioBytes extra;
        bool list, odd, dataFirst;
    };
    // The cases vary the layout: extra format bytes, a LIST chunk before the data, a chunk of odd
    // size before the data, and the data chunk placed before "fmt ".
    const Case cases[] = {
        {1, 11025, 8, {}, false, false, false},  {2, 44100, 16, {}, false, false, false},
        {2, 22050, 8, {}, true, false, false},   {1, 22050, 16, {0, 0}, false, true, false},
        {1, 44100, 16, {0, 0, 7, 7}, true, true, false}, {2, 11025, 16, {}, false, false, true},
    };
    int n = 0;
    for (const Case &c : cases)
    {
        WavFormat wav;
        wav.channels = c.channels;
        wav.rate = c.rate;
        wav.bits = c.bits;
        wav.extraFormat = c.extra;
        wav.listBeforeData = c.list;
        wav.oddChunkBeforeData = c.odd;
        wav.dataBeforeFormat = c.dataFirst;
        wav.data = RampSamples(wav, 777);
        std::string name = "sound/Effect/Case" + std::to_string(n++) + ".WAV";
        Write(name, MakeWav(wav));
        SCOPED_TRACE(name);

        CWavReader reader;
        // Either separator, any case.
        std::string asked = "SOUND\\effect\\" + name.substr(13);
        ASSERT_EQ(reader.Open(asked.c_str(), NULL, WAVEFILE_READ), S_OK);
        ASSERT_EQ(reader.GetSize(), wav.data.size());
        const WAVEFORMATEX *f = reader.GetFormat();
        EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f->nChannels, c.channels);
        EXPECT_EQ(f->nSamplesPerSec, c.rate);
        EXPECT_EQ(f->wBitsPerSample, c.bits);
        EXPECT_EQ(f->nBlockAlign, c.channels * c.bits / 8);
        // For example, 2 channels × 16 bits give a block of 4 and 44100 × 4 = 176400 bytes per
        // second.
        EXPECT_EQ(f->nAvgBytesPerSec, c.rate * f->nBlockAlign);
        // This is 0 even for the cases whose file carries extra format bytes.
        EXPECT_EQ(f->cbSize, 0);
        EXPECT_EQ(ReadAll(reader), wav.data);
        // Read again from the start after a seek.
        ASSERT_EQ(reader.Seek(), S_OK);
        EXPECT_EQ(ReadAll(reader), wav.data);

        CWavReader memory;
        WAVEFORMATEX format = *f;
        // The memory reader takes the file reader's format and the raw samples. Opening memory for
        // writing gives E_NOTIMPL.
        ASSERT_EQ(memory.OpenFromMemory(wav.data.data(), (ULONG)wav.data.size(), &format, WAVEFILE_READ), S_OK);
        EXPECT_EQ(ReadAll(memory), wav.data);
        memory.Seek();
        EXPECT_EQ(ReadAll(memory), wav.data);
        EXPECT_EQ(memory.OpenFromMemory(wav.data.data(), 1, &format, WAVEFILE_WRITE), E_NOTIMPL);
    }
}

TEST_F(WavReaderTest, EveryPrefixAndCorruptionLeavesTheSizeZero)
{
    WavFormat wav;
    wav.data = RampSamples(wav, 30);
    AudioBytes good = MakeWav(wav);
    // Every cut from 0 bytes up to one byte short of the whole file must read as empty.
    for (size_t length = 0; length < good.size(); ++length)
    {
        Write("cut.wav", AudioBytes(good.begin(), good.begin() + length));
        CWavReader reader;
        reader.Open("cut.wav", NULL, WAVEFILE_READ);
        EXPECT_EQ(reader.GetSize(), 0u) << length;
    }
    // Copies the good file and overwrites one little-endian 32-bit word at offset.
    auto poked = [&](size_t offset, uint32_t value) {
        AudioBytes bad = good;
        PokeLE32(&bad, offset, value);
        return bad;
    };
    WavFormat empty = wav;
    empty.data.clear();
    // In this layout the RIFF size sits at offset 4, the "fmt " size at 16 and the data size at
    // 40. The all-ones cases set each of them to the largest value.
    const AudioBytes corrupt[] = {
        poked(0, 0x46464952u + 1),        // not "RIFF"
        poked(8, 0x45564157u + 1),        // not "WAVE"
        poked(16, 14),                    // "fmt " under 16 bytes
        poked(40, 61),                    // "data" past the end
        poked(40, 0xFFFFFFFFu),
        poked(16, 0xFFFFFFFFu),
        poked(4, 0xFFFFFFFFu),
        MakeWav(empty),                   // no sample data
    };
    for (size_t i = 0; i < sizeof(corrupt) / sizeof(corrupt[0]); ++i)
    {
        Write("bad.wav", corrupt[i]);
        CWavReader reader;
        reader.Open("bad.wav", NULL, WAVEFILE_READ);
        EXPECT_EQ(reader.GetSize(), 0u) << i;
    }
    CWavReader missing;
    // A null name is refused, but a name that does not exist still opens with S_OK and reads as
    // size 0.
    EXPECT_EQ(missing.Open(NULL, NULL, WAVEFILE_READ), E_INVALIDARG);
    EXPECT_EQ(missing.Open("none.wav", NULL, WAVEFILE_READ), S_OK);
    EXPECT_EQ(missing.GetSize(), 0u);
}

TEST_F(WavReaderTest, WrittenFilesReadBack)
{
    WavFormat wav;
    wav.channels = 2;
    wav.bits = 8;
    wav.rate = 11025;
    AudioBytes samples = RampSamples(wav, 9001); // more than one buffer, odd size
    // 2 channels of 8 bits give a block of 2 bytes and 11025 × 2 = 22050 bytes per second.
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 11025, 22050, 2, 8, 0};
    {
        CWavReader writer;
        ASSERT_EQ(writer.Open("made.wav", &format, WAVEFILE_WRITE), S_OK);
        UINT wrote = 0;
        // The samples are written in two pieces, 1001 bytes and then the other 8000, and the
        // counts must add to 9001.
        ASSERT_EQ(writer.Write(1001, samples.data(), &wrote), S_OK);
        UINT more = 0;
        ASSERT_EQ(writer.Write((UINT)samples.size() - 1001, samples.data() + 1001, &more), S_OK);
        EXPECT_EQ(wrote + more, samples.size());
        // The file is read back only after the writer is closed and its scope has ended.
        ASSERT_EQ(writer.Close(), S_OK);
    }
    CWavReader reader;
    reader.Open("made.wav", NULL, WAVEFILE_READ);
    ASSERT_EQ(reader.GetSize(), samples.size());
    // Only sizeof(PCMWAVEFORMAT) bytes are compared, which leaves cbSize out.
    EXPECT_EQ(memcmp(reader.GetFormat(), &format, sizeof(PCMWAVEFORMAT)), 0);
    EXPECT_EQ(ReadAll(reader), samples);
}

} // namespace
