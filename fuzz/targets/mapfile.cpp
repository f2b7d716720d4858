// The board's map reader: a map file of any bytes is either refused or
// gives an odd size from 1 to 7 with every type from 0 to 6; reading it from
// a file and from memory agree.
#include <cstring>

#include "base/mapfile.h"
#include "support/fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    MapData fromMemory;
    bool parsed = ParseMapText((const char *)data, size, "fuzz", &fromMemory);
    if (parsed)
    {
        if (fromMemory.iSize < 1 || fromMemory.iSize > 7 || fromMemory.iSize % 2 == 0)
            abort();
        for (GeInt32 i = 0; i < fromMemory.iSize; ++i)
            for (GeInt32 j = 0; j < fromMemory.iSize; ++j)
                if (fromMemory.iType[i][j] < 0 || fromMemory.iType[i][j] > 6)
                    abort();
    }
    if (FuzzWriteScratch(data, size))
    {
        MapData fromFile;
        bool read = ReadMapFile(FuzzScratchPath(), &fromFile);
        // The file reader stops at 64 KiB; below that both must agree.
        if (size < 64 * 1024 && read != parsed)
            abort();
        if (read && parsed && memcmp(&fromFile, &fromMemory, sizeof fromFile) != 0)
            abort();
    }
    FuzzEndInput();
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    for (const char *text : {"5\n0 1 2 3 4\n1 0 5 0 1\n2 5 6 5 2\n1 0 5 0 1\n4 3 2 1 0\n",
                             "7\r\n0 0 0 0 0 0 0\r\n1 1 1 1 1 1 1\r\n2 2 2 2 2 2 2\r\n3 3 3 6 3 3 3\r\n"
                             "4 4 4 4 4 4 4\r\n5 5 5 5 5 5 5\r\n0 1 2 3 4 5 6\r\n",
                             "1 6", "3\n0 0 0\n0 7 0\n0 0 0\n", "4\n", "2147483648", "3 0 0 x"})
        seeds->push_back(FuzzBytes(text, text + strlen(text)));
}
