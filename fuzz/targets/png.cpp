// PNG files: the bytes read as a PNG file into an image, which is written as
// a PNG file and read again (the two must agree).
#include "support/fuzzimage.h"
#include "tool/png/gtpng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzImageFileRoundTrip(data, size, GtPNGImageRead, GtPNGImageWrite);
    return 0;
}

// Files as the toolkit writes them, read back from the scratch file.
void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    FuzzImageFileSeeds(seeds, GtPNGImageWrite);
}
