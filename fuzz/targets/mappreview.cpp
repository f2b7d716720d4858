// The room's map preview reads only the board size that begins a map file:
// a file of any bytes is either refused or gives an odd size from 1 to 7.
#include <cstring>

#include "src/cmappreview.h"
#include "support/fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    if (FuzzWriteScratch(data, size))
    {
        GeInt32 boardSize = -1;
        if (ReadMapPreviewSize(FuzzScratchPath(), &boardSize))
        {
            if (boardSize < 1 || boardSize > 7 || boardSize % 2 == 0)
                abort();
        }
        else if (boardSize != -1)
        {
            abort();
        }
    }
    FuzzEndInput();
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    for (const char *text : {"5\n0 1 2 3 4\n1 0 5 0 1\n2 5 6 5 2\n1 0 5 0 1\n4 3 2 1 0\n", "7", " \t+1 x", "4\n",
                             "-3", "99999999999999999999999", "0000000000000000000007", "x5", " ", ""})
        seeds->push_back(FuzzBytes(text, text + strlen(text)));
}
