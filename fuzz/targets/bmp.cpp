// BMP files: the bytes read as a BMP file into an image, which is written as
// a BMP file and read again (the two must agree).
#include "support/fuzzimage.h"
#include "tool/bmp/gtbmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzImageFileRoundTrip(data, size, GtBMPImageRead, GtBMPImageWrite);
    return 0;
}

// Files as the toolkit writes them, read back from the scratch file.
void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    FuzzImageFileSeeds(seeds, GtBMPImageWrite);
}
