// geimage.h - in-memory pictures (GeImage) of 4, 8 or 32 bits per pixel with
// an optional palette: their pixels, resizing, masks, depth conversion, the
// image search path and the registry of file formats keyed by extension, the
// engine's gamma tables, the image chunk, the transfers between images and
// rasters, and box-filter resampling.
//
//   GeImage *image = GeImageCreate(64, 32, 32);
//   if (!image || !GeImageAllocatePixels(image)) ...
//   GeRGBA *row = (GeRGBA *)(GeImageGetPixels(image) + y * GeImageGetStride(image));
//   GeImageDestroy(image);
//
// A 4-bit pixel is one index in one whole byte, as an 8-bit pixel is; a
// 32-bit pixel is a GeRGBA (red, green, blue, alpha bytes).
#ifndef GEIMAGE_H
#define GEIMAGE_H

#include "plcore/getypes.h"
#include "plcore/gecolor.h"
#include "plcore/geplugin.h"
#include "geengine.h"

struct GeFreeList;
struct GeRaster;
struct GeStream;

// Image flags.
#define geIMAGEALLOCATED 0x1       // the image owns its pixel (and palette) block
#define geIMAGEGAMMACORRECTED 0x2  // its colours went through the gamma table

// The largest width or height an image may have pixels for; it keeps every
// pixel count and byte size, and the resampler's 16.16 steps, in range.
#define geIMAGEMAXSIDE 16384

// The most pixels a picture file may hold (4096 x 4096, 64 MB at 32 bits):
// the PNG and BMP readers refuse a larger one by its header, before its
// pixels are made, with E_GE_RANGE. Far above any picture a game has reason
// to ship (a device takes textures of 2048 pixels a side at most), far below
// what a hostile header can claim.
#define geIMAGEFILEMAXPIXELS (4096 * 4096)

struct GeImage
{
    GeInt32 flags;
    GeInt32 width;
    GeInt32 height;
    GeInt32 depth;      // 4, 8 or 32
    GeInt32 stride;     // bytes from one row to the next
    GeUInt8 *cpPixels;  // row 0 first, rows top to bottom
    GeRGBA *palette;    // 16 or 256 entries for depth 4 and 8, else NULL
};

typedef GeImage *(*GeImageFormatCallBackRead)(const GeChar *imageName);
typedef GeImage *(*GeImageFormatCallBackWrite)(GeImage *image, const GeChar *imageName);

// A registered file format: its dotted extension in both cases.
#define geIMAGEEXTENSIONSIZE 20
struct GeImageFormat
{
    GeChar lowerCaseExtension[geIMAGEEXTENSIONSIZE];
    GeChar upperCaseExtension[geIMAGEEXTENSIONSIZE];
    GeImageFormatCallBackRead imageRead;
    GeImageFormatCallBackWrite imageWrite;
    GeImageFormat *nextFormat;
};

// The module's block in the engine instance.
struct GeImageGlobals
{
    GeFreeList *imageFreeList;
    GeChar *imagePath;          // ";"-separated directory prefixes
    GeInt32 imagePathSize;      // capacity in bytes
    GeUInt8 gammaTable[256];
    GeUInt8 invGammaTable[256];
    GeReal gammaVal;
    GeChar *scratchMem;         // candidate file names of a path search
    GeInt32 scratchMemSize;
    GeFreeList *imageFormatFreeList;
    GeImageFormat *imageFormats; // most recently registered first
};

extern GeModuleInfo imageModule;
extern GePluginRegistry imageTKList;

#define GEIMAGEGLOBAL(var) (GEMODULEGLOBALS(GeImageGlobals, imageModule)->var)

GeImage *GeImageCreate(GeInt32 width, GeInt32 height, GeInt32 depth);
BOOL GeImageDestroy(GeImage *image);
GeImage *GeImageAllocatePixels(GeImage *image);
GeImage *GeImageFreePixels(GeImage *image);
GeImage *GeImageResize(GeImage *image, GeInt32 width, GeInt32 height);

GeImage *GeImageSetStride(GeImage *image, GeInt32 stride);
GeImage *GeImageSetPixels(GeImage *image, GeUInt8 *pixels);
GeImage *GeImageSetPalette(GeImage *image, GeRGBA *palette);
GeInt32 GeImageGetWidth(const GeImage *image);
GeInt32 GeImageGetHeight(const GeImage *image);
GeInt32 GeImageGetDepth(const GeImage *image);
GeInt32 GeImageGetStride(const GeImage *image);
GeUInt8 *GeImageGetPixels(const GeImage *image);
GeRGBA *GeImageGetPalette(const GeImage *image);

GeImage *GeImageMakeMask(GeImage *image);
GeImage *GeImageApplyMask(GeImage *image, const GeImage *mask);
GeImage *GeImageCopy(GeImage *destImage, const GeImage *sourceImage);

// The search path and the file formats.
const GeChar *GeImageSetPath(const GeChar *path);
GeChar *GeImageGetPath(void);
GeInt32 _geImageSwapPath(GeChar **path, GeInt32 *size);
BOOL GeImageRegisterImageFormat(const GeChar *imageFormatExtension,
                                GeImageFormatCallBackRead imageRead,
                                GeImageFormatCallBackWrite imageWrite);
GeImage *GeImageRead(const GeChar *imageName);
GeImage *GeImageWrite(GeImage *image, const GeChar *imageName);
GeImage *GeImageReadMaskedImage(const GeChar *imageName, const GeChar *maskname);
const GeChar *GeImageFindFileType(const GeChar *imageName);

// Colours and pixels of a raster format, through the driver.
GeUInt32 GeRGBAToPixel(const GeRGBA *rgbIn, GeInt32 rasterFormat);
GeRGBA *GeRGBASetFromPixel(GeRGBA *rgbOut, GeUInt32 pixelValue, GeInt32 rasterFormat);

// Gamma.
BOOL GeImageSetGamma(GeReal gammaValue);
GeReal GeImageGetGamma(void);
GeRGBA *GeRGBAGammaCorrect(GeRGBA *rgb);
GeImage *GeImageGammaCorrect(GeImage *image);
void _geImageGammaCorrectArrayOfRGBA(GeRGBA *rgbaOut, const GeRGBA *rgbaIn, GeInt32 numEls);
void _geImageGammaUnCorrectArrayOfRGBA(GeRGBA *rgbaOut, const GeRGBA *rgbaIn, GeInt32 numEls);

// Plugins and free lists.
GeInt32 GeImageRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                              GePluginObjectConstructor constructCB,
                              GePluginObjectDestructor destructCB, GePluginObjectCopy copyCB);
GeInt32 GeImageGetPluginOffset(GeUInt32 pluginID);
BOOL GeImageValidatePlugins(const GeImage *image);
BOOL GeImageSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc);
BOOL GeImageFormatSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc);

// The image chunk.
GeUInt32 GeImageStreamGetSize(const GeImage *image);
GeImage *GeImageStreamWrite(GeImage *image, GeStream *stream);
GeImage *GeImageStreamRead(GeStream *stream);

// Transfers between images and rasters, and resampling.
GeImage *GeImageSetFromRaster(GeImage *image, GeRaster *raster);
GeRaster *GeRasterSetFromImage(GeRaster *raster, GeImage *image);
GeImage *GeImageFindRasterFormat(GeImage *image, GeInt32 rasterType, GeInt32 *width,
                                 GeInt32 *height, GeInt32 *depth, GeInt32 *format);
GeRaster *GeRasterRead(const GeChar *filename);
GeRaster *GeRasterReadMaskedRaster(const GeChar *filename, const GeChar *maskname);
GeImage *GeImageResample(GeImage *dstImage, const GeImage *srcImage);
GeImage *GeImageCreateResample(const GeImage *srcImage, GeInt32 width, GeInt32 height);

void *_geImageOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geImageClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
