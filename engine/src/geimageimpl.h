// geimageimpl.h - what the image module's files share: the argument checks,
// the memory hint of an image and its pixel block, and the layout of a pixel
// block. Not for use outside the image module.
#ifndef GEIMAGEIMPL_H
#define GEIMAGEIMPL_H

#include "geimage.h"
#include "plcore/gememory.h"
#include "plcore/geerror.h"

// Images and their pixel blocks carry the image chunk's id.
#define geIMAGEHINT (geMEMHINTOBJECT | 0x18)

#define IMAGEMODULEASSERT() GEASSERT(imageModule.numInstances)

// Bytes per pixel: 1 for 4 and 8 bits (one index per byte), 4 for 32.
#define IMAGEBYTESPERPIXEL(depth) (((depth) + 7) >> 3)

// The block an image of this size and depth owns: its rows at the computed
// stride, then the palette for depth 4 and 8.
struct ImageLayout
{
    GeInt32 stride;
    size_t pixelBytes;
    size_t paletteBytes;
};

// FALSE (nothing reported) for a side outside 0 to geIMAGEMAXSIDE or a depth
// outside 1 to 32; sizes are computed in 64 bits.
BOOL _geImageComputeLayout(GeInt32 width, GeInt32 height, GeInt32 depth, ImageLayout *layout);

// Whether the image has the pixels (and, below 32 bits, the palette) that
// copying and conversion read.
#define IMAGEHASCOLOURS(image) \
    ((image)->cpPixels && ((image)->depth == 32 || (image)->palette))

#endif
