// mmio_test.cpp - the RIFF file functions: chunks found inside their parents
// from host files and memory blocks, the buffered read through the
// caller's view of the buffer, the write path read back, and chunks whose
// sizes lie.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/mmsystem.h"
#include "support/audiofiles.h"

namespace {

// Each test gets a fresh temporary folder, which is deleted with its contents at teardown.
class MmioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mmiotestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    // Opens the bytes as a host file (fromMemory false) or a memory file.
    HMMIO Open(const AudioBytes &bytes, bool fromMemory, LONG bufferSize = 0)
    {
        // Memory files read from the fixture's block member, which lives as long as the handle.
        // Because Open reassigns block, a memory handle should be closed before the next Open.
        if (fromMemory) {
            block = bytes;
            MMIOINFO info = {};
            info.fccIOProc = FOURCC_MEM;
            info.cchBuffer = (LONG)block.size();
            info.pchBuffer = (HPSTR)block.data();
            return mmioOpenA(NULL, &info, MMIO_ALLOCBUF | MMIO_READ);
        }
        std::string path = folder + "/file.wav";
        EXPECT_TRUE(WriteBytesToFile(path, bytes));
        MMIOINFO info = {};
        info.cchBuffer = bufferSize;
        // A bufferSize of 0 passes no MMIOINFO, so the default buffer is used; any other size asks
        // for a buffer of that length.
        return mmioOpenA(&path[0], bufferSize ? &info : NULL, MMIO_ALLOCBUF | MMIO_READ);
    }

    std::string folder;
    AudioBytes block;
};

// Reads the "data" chunk of a WAV file the way the sound effects are read.
AudioBytes ReadData(HMMIO file, MMRESULT *result)
{
    // Descends into the top-level RIFF chunk, finds "data" inside it, and then copies bytes
    // straight from the handle's buffer, calling mmioAdvance whenever the view runs dry. It stops
    // early if an advance fails or brings nothing. On a failed descent it returns empty with
    // *result set; a short file only shortens the returned data.
    MMCKINFO riff = {}, chunk = {};
    *result = mmioDescend(file, &riff, NULL, 0);
    if (*result)
        return {};
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    *result = mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK);
    if (*result)
        return {};
    MMIOINFO info;
    mmioGetInfo(file, &info, 0);
    AudioBytes data;
    for (DWORD i = 0; i < chunk.cksize; ++i) {
        if (info.pchNext == info.pchEndRead) {
            if (mmioAdvance(file, &info, MMIO_READ) != 0 || info.pchNext == info.pchEndRead)
                break;
        }
        data.push_back((uint8_t)*info.pchNext++);
    }
    // Handing the view back records how far pchNext got, so the handle's position matches the
    // bytes consumed.
    mmioSetInfo(file, &info, 0);
    return data;
}

TEST_F(MmioTest, ChunksAreFoundInsideTheirParentFromFilesAndMemory)
{
    WavFormat wav;
    wav.listBeforeData = true;
    wav.oddChunkBeforeData = true;
    wav.data = RampSamples(wav, 5000); // more than one default buffer
    AudioBytes file = MakeWav(wav);
    for (bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory ? "memory" : "file");
        HMMIO h = Open(file, fromMemory);
        ASSERT_NE(h, nullptr);
        MMCKINFO riff = {};
        ASSERT_EQ(mmioDescend(h, &riff, NULL, 0), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_EQ(riff.ckid, FOURCC_RIFF);
        EXPECT_EQ(riff.fccType, mmioFOURCC('W', 'A', 'V', 'E'));
        // The data offset 8 skips the "RIFF" id and the size field, so the form type sits at 8 and
        // cksize is the file size minus 8.
        EXPECT_EQ(riff.dwDataOffset, 8u); // at the form type
        EXPECT_EQ(riff.cksize, file.size() - 8);

        MMCKINFO format = {};
        format.ckid = mmioFOURCC('f', 'm', 't', ' ');
        ASSERT_EQ(mmioDescend(h, &format, &riff, MMIO_FINDCHUNK), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_EQ(format.cksize, 16u);
        PCMWAVEFORMAT pcm;
        ASSERT_EQ(mmioRead(h, (HPSTR)&pcm, sizeof(pcm)), (LONG)sizeof(pcm));
        EXPECT_EQ(pcm.wf.nChannels, 1);
        EXPECT_EQ(pcm.wf.nSamplesPerSec, 22050u);
        EXPECT_EQ(pcm.wBitsPerSample, 16);
        ASSERT_EQ(mmioAscend(h, &format, 0), (MMRESULT)MMSYSERR_NOERROR);
        // Ascending from "fmt " leaves the position at 12 (RIFF header and form type) + 8 (chunk
        // header) + 16 = 36.
        EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 36);

        // Seeking back to just past the form type lets the "data" search start again from the
        // first subchunk, past the LIST and odd chunks.
        EXPECT_EQ(mmioSeek(h, (LONG)riff.dwDataOffset + 4, SEEK_SET), 12);
        MMCKINFO data = {};
        data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_EQ(data.cksize, wav.data.size());
        EXPECT_EQ(mmioClose(h, 0), (MMRESULT)MMSYSERR_NOERROR);

        h = Open(file, fromMemory);
        MMRESULT result;
        EXPECT_EQ(ReadData(h, &result), wav.data);
        EXPECT_EQ(result, (MMRESULT)MMSYSERR_NOERROR);
        mmioClose(h, 0);
    }
}

TEST_F(MmioTest, TheBufferAdvancesThroughTheFileInSteps)
{
    WavFormat wav;
    wav.data = RampSamples(wav, 1001);
    // A 7-byte buffer forces the read through many advances, none of which lines up with a sample
    // boundary.
    HMMIO h = Open(MakeWav(wav), false, 7);
    ASSERT_NE(h, nullptr);
    MMIOINFO info;
    ASSERT_EQ(mmioGetInfo(h, &info, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(info.cchBuffer, 7);
    MMRESULT result;
    EXPECT_EQ(ReadData(h, &result), wav.data);
    // At the end of the file an advance succeeds and brings nothing.
    mmioGetInfo(h, &info, 0);
    EXPECT_EQ(mmioAdvance(h, &info, MMIO_READ), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(info.pchNext, info.pchEndRead);
    mmioClose(h, 0);
}

TEST_F(MmioTest, EveryProperPrefixAndLyingSizeLeavesTheDataUnfound)
{
    WavFormat wav;
    wav.data = RampSamples(wav, 40);
    AudioBytes file = MakeWav(wav);
    for (size_t length = 0; length < file.size(); ++length) {
        AudioBytes prefix(file.begin(), file.begin() + length);
        for (bool fromMemory : {false, true}) {
            HMMIO h = Open(prefix, fromMemory);
            if (!h) {
                // Only an empty memory block fails to open; an empty host file opens, and the read
                // then fails to find the chunks.
                EXPECT_TRUE(fromMemory && length == 0); // an empty block opens nothing
                continue;
            }
            MMRESULT result;
            ReadData(h, &result);
            EXPECT_EQ(result, (MMRESULT)MMIOERR_CHUNKNOTFOUND) << length;
            mmioClose(h, 0);
        }
    }

    // "data" sizes past the RIFF chunk, all ones, and a "fmt " of all ones
    // that would wrap a search back onto itself.
    const size_t dataSize = 40, formatSize = 16;
    // With a 12-byte RIFF header and a 16-byte "fmt " chunk, offset 16 is the format's size field
    // (12 + 4) and offset 40 is the data's size field (36 + 4).
    for (std::pair<size_t, uint32_t> poke : {std::make_pair(dataSize, 81u), std::make_pair(dataSize, 0xFFFFFFFFu),
                                             std::make_pair(formatSize, 0xFFFFFFFFu),
                                             std::make_pair(formatSize, 0xFFFFFFF8u)}) {
        AudioBytes bad = file;
        PokeLE32(&bad, poke.first, poke.second);
        HMMIO h = Open(bad, true);
        MMRESULT result;
        ReadData(h, &result);
        EXPECT_EQ(result, (MMRESULT)MMIOERR_CHUNKNOTFOUND) << poke.first << " " << poke.second;
        mmioClose(h, 0);
    }
}

TEST_F(MmioTest, WrittenChunksReadBackWithTheirSizesAndPad)
{
    std::string path = folder + "/Made.WAV";
    HMMIO h = mmioOpenA(&path[0], NULL, MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // MMIO_CREATERIFF writes the RIFF header with the fccType set above; its size is filled in on
    // the final ascend.
    ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), (MMRESULT)MMSYSERR_NOERROR);
    MMCKINFO odd = {};
    odd.ckid = mmioFOURCC('o', 'd', 'd', ' ');
    ASSERT_EQ(mmioCreateChunk(h, &odd, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(mmioWrite(h, "abc", 3), 3);
    ASSERT_EQ(mmioAscend(h, &odd, 0), (MMRESULT)MMSYSERR_NOERROR);
    // cksize records the 3 bytes written; the pad byte that keeps chunks even is not counted.
    EXPECT_EQ(odd.cksize, 3u);

    // The data chunk is written through the buffer, advancing when full.
    MMCKINFO data = {};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioCreateChunk(h, &data, 0), (MMRESULT)MMSYSERR_NOERROR);
    MMIOINFO info;
    mmioGetInfo(h, &info, 0);
    AudioBytes samples;
    for (int i = 0; i < 20000; ++i)
        samples.push_back((uint8_t)(i * 31));
    for (uint8_t b : samples) {
        // When the view is full it is marked dirty, so the advance writes it out and hands back
        // fresh space.
        if (info.pchNext == info.pchEndWrite) {
            info.dwFlags |= MMIO_DIRTY;
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_WRITE), (MMRESULT)MMSYSERR_NOERROR);
        }
        *info.pchNext++ = (char)b;
    }
    // The last partial buffer must be marked dirty too, or SetInfo would not write it out.
    info.dwFlags |= MMIO_DIRTY;
    ASSERT_EQ(mmioSetInfo(h, &info, 0), (MMRESULT)MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(h, &data, 0), (MMRESULT)MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(h, &riff, 0), (MMRESULT)MMSYSERR_NOERROR);
    // 4 (form type) + 12 (odd chunk: 8 header + 3 bytes + 1 pad) + 8 (data header) + 20000
    // samples.
    EXPECT_EQ(riff.cksize, 4u + 12u + 8u + 20000u);
    ASSERT_EQ(mmioClose(h, 0), (MMRESULT)MMSYSERR_NOERROR);

    // Found again through the lower-case spelling of the name.
    std::string other = folder + "/made.wav";
    // The file was made as Made.WAV, so opening made.wav shows that names are matched without
    // regard to case.
    h = mmioOpenA(&other[0], NULL, MMIO_ALLOCBUF | MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMRESULT result;
    EXPECT_EQ(ReadData(h, &result), samples);
    // The file ends exactly where the RIFF chunk does: its 8-byte header plus cksize.
    EXPECT_EQ(mmioSeek(h, 0, SEEK_END), (LONG)(8 + riff.cksize));
    mmioClose(h, 0);
}

TEST_F(MmioTest, BadHandlesAndArgumentsAreRefused)
{
    // With neither a name nor an MMIOINFO there is nothing to open.
    EXPECT_EQ(mmioOpenA(NULL, NULL, MMIO_READ), nullptr);
    std::string missing = folder + "/none.wav";
    MMIOINFO info = {};
    // A failed open reports its reason through the caller's MMIOINFO.
    EXPECT_EQ(mmioOpenA(&missing[0], &info, MMIO_ALLOCBUF), nullptr);
    EXPECT_EQ(info.wErrorRet, (UINT)MMIOERR_CANNOTOPEN);
    HMMIO h = Open(SimpleMidi(), true);
    char byte;
    EXPECT_EQ(mmioWrite(h, "x", 1), -1); // opened for reading
    EXPECT_EQ(mmioSeek(h, -1, SEEK_SET), -1);
    EXPECT_EQ(mmioRead(h, &byte, -1), -1);
    MMIOINFO view;
    mmioGetInfo(h, &view, 0);
    // A view whose pchNext lies past the end of the buffer is refused.
    view.pchNext = view.pchBuffer + view.cchBuffer + 1;
    EXPECT_NE(mmioSetInfo(h, &view, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(mmioClose(h, 0), (MMRESULT)MMSYSERR_NOERROR);
    // After a close the handle is dead: reads return -1 and a second close fails.
    EXPECT_EQ(mmioRead(h, &byte, 1), -1); // closed
    EXPECT_NE(mmioClose(h, 0), (MMRESULT)MMSYSERR_NOERROR);
}

} // namespace
