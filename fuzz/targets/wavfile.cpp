// The sound effects' WAV reader over a file: any bytes either open with a
// playable size whose data reads back to exactly that size, twice (after a
// seek), or leave the size 0; nothing is read outside the file.
#include "audio/cwavreader.h"
#include "support/audiofiles.h"
#include "support/fuzztarget.h"

static DWORD ReadAll(CWavReader &reader, AudioBytes *bytes)
{
    bytes->assign(reader.GetSize() + 16, 0);
    DWORD read = 0;
    if (reader.Read(bytes->data(), (DWORD)bytes->size(), &read) != S_OK)
        abort();
    bytes->resize(read);
    return read;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart(); // makes the scratch file
    if (!FuzzWriteScratch(data, size))
        abort();
    CWavReader reader;
    if (reader.Open(FuzzScratchPath(), NULL, WAVEFILE_READ) != S_OK)
        abort();
    if (reader.GetSize() == 0)
        return 0;
    if (reader.GetSize() > size || reader.GetFormat() == nullptr)
        abort(); // more data than the file holds
    AudioBytes first, second;
    if (ReadAll(reader, &first) != reader.GetSize() || reader.Seek() != S_OK ||
        ReadAll(reader, &second) != reader.GetSize() || first != second)
        abort();
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    WavFormat plain;
    plain.data = RampSamples(plain, 20);
    seeds->push_back(MakeWav(plain));
    WavFormat layout;
    layout.channels = 2;
    layout.bits = 8;
    layout.extraFormat = {0, 0};
    layout.listBeforeData = true;
    layout.oddChunkBeforeData = true;
    layout.data = RampSamples(layout, 7);
    seeds->push_back(MakeWav(layout));
    WavFormat reversed = plain;
    reversed.dataBeforeFormat = true;
    seeds->push_back(MakeWav(reversed));
    WavFormat compressed = plain;
    compressed.formatTag = 2;
    compressed.extraFormat = {4, 0, 1, 2, 3, 4};
    seeds->push_back(MakeWav(compressed));
}
