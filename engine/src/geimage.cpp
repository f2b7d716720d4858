// geimage.cpp - the image module: images from a free list, their pixel
// blocks, resizing, the field accessors, the image plugin registry, colour
// and pixel conversion through the driver, and the module's open and close.
// Masks and copies are in geimageconvert.cpp, gamma in geimagegamma.cpp, the
// search path and file formats in geimagefile.cpp.
#include "geimageimpl.h"

#include <cstring>

#include "gedevice.h"

// Module state.
GeModuleInfo imageModule;
// The registry starts at the size of a bare GeImage, and each registered plugin grows objectSize.
// _geImageOpen reads that size for the image free-list entries, so every record has room for the
// plugins' data behind the GeImage fields.
GePluginRegistry imageTKList = GEPLUGINREGISTRYINIT(sizeof(GeImage));
// These four values are read only by _geImageOpen, so the two set-params functions below affect
// the lists made by the next open, not lists that already exist.
static GeInt32 imageFreeListBlockSize = 128;
static GeInt32 imageFreeListPreallocBlocks = 1;
static GeInt32 formatFreeListBlockSize = 3;
static GeInt32 formatFreeListPreallocBlocks = 1;

// The search path and scratch buffers start at this size.
#define geIMAGEBUFFERSTARTSIZE 256

static GeUInt8 *ImageAllocateBlock(GeInt32 width, GeInt32 height, GeInt32 depth,
                                   ImageLayout *layout);
static void ImageFreeBuffers(void);

// ---------------------------------------------------------------------------
// Images and their pixels

GeImage *GeImageCreate(GeInt32 width, GeInt32 height, GeInt32 depth)
{
    IMAGEMODULEASSERT();
    GEASSERT((depth == 4) || (depth == 8) || (depth == 32));
    // The record comes from the module's free list, not from GeMalloc. It holds no pixels until
    // GeImageAllocatePixels, so width, height and depth are stored unchecked here and only
    // range-checked when a block is made.
    GeImage *image = (GeImage *)GeFreeListAlloc(GEIMAGEGLOBAL(imageFreeList), geIMAGEHINT);
    if (!image)
        return NULL;
    GEASSERT(GEFREELISTALIGNED(image, GEIMAGEGLOBAL(imageFreeList)));

    image->flags = 0;
    // Only the fields change here: the record is not resized and the pixels are not touched. When
    // a block was made above, the old size is still needed until this point, for the copy.
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->stride = 0;
    image->cpPixels = NULL;
    image->palette = NULL;
    // This runs the registered plugin constructors on the record. If one fails, the record goes
    // back to the free list and the caller gets NULL.
    if (!_gePluginRegistryInitObject(&imageTKList, image))
    {
        GeFreeListFree(GEIMAGEGLOBAL(imageFreeList), image);
        return NULL;
    }
    return image;
}

BOOL GeImageDestroy(GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    if (!image)
        return FALSE;
    // Only a block the image owns is freed; pixels lent through GeImageSetPixels are left alone.
    // Plugin data is torn down before the record returns to the free list, because that data lives
    // inside the record.
    if (image->flags & geIMAGEALLOCATED)
        GeImageFreePixels(image);
    _gePluginRegistryDeInitObject(&imageTKList, image);
    GeFreeListFree(GEIMAGEGLOBAL(imageFreeList), image);
    return TRUE;
}

GeImage *GeImageAllocatePixels(GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    GEASSERT(!(image->flags & geIMAGEALLOCATED) && !image->cpPixels);
    // A second block would lose the first.
    if (!image || (image->flags & geIMAGEALLOCATED))
        return NULL;

    ImageLayout layout;
    // One block holds the pixel rows and, for depths 4 and 8, the palette right after them, so
    // freeing cpPixels frees the palette too.
    GeUInt8 *block = ImageAllocateBlock(image->width, image->height, image->depth, &layout);
    if (!block)
        return NULL;
    image->stride = layout.stride;
    image->cpPixels = block;
    // layout.pixelBytes is height times a stride rounded up to 4 bytes, so the palette starts on a
    // 4-byte boundary within the block.
    image->palette = layout.paletteBytes ? (GeRGBA *)(block + layout.pixelBytes) : NULL;
    image->flags |= geIMAGEALLOCATED;
    return image;
}

GeImage *GeImageFreePixels(GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    if (!image)
        return NULL;
    GEASSERT((image->flags & geIMAGEALLOCATED) && (image->cpPixels));
    // With the flag clear nothing is freed, but the pointers below are still cleared, so a
    // borrowed block is simply let go.
    if (image->flags & geIMAGEALLOCATED)
        GeFree(image->cpPixels);
    image->cpPixels = NULL;
    image->palette = NULL;
    image->flags &= ~geIMAGEALLOCATED;
    return image;
}

GeImage *GeImageResize(GeImage *image, GeInt32 width, GeInt32 height)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    if (!image)
        return NULL;
    // An image without its own block just takes the new size, with no range check. With one, the
    // new block is made first, and a failure returns NULL with the old pixels and size intact.
    if (image->flags & geIMAGEALLOCATED)
    {
        ImageLayout layout;
        GeUInt8 *block = ImageAllocateBlock(width, height, image->depth, &layout);
        if (!block)
            return NULL;
        GeRGBA *palette = layout.paletteBytes ? (GeRGBA *)(block + layout.pixelBytes) : NULL;
        if (palette && image->palette)
            memcpy(palette, image->palette, layout.paletteBytes);

        // Only the overlap of the old and new sizes is copied, row by row because the strides
        // differ. For example, 100x50 resized to 60x80 copies 50 rows of 60 pixels; the rest of
        // the new block is not written here.
        GeInt32 rows = height < image->height ? height : image->height;
        GeInt32 columns = width < image->width ? width : image->width;
        size_t rowBytes = (size_t)columns * IMAGEBYTESPERPIXEL(image->depth);
        for (GeInt32 y = 0; y < rows; y++)
            memcpy(block + (size_t)y * layout.stride,
                   image->cpPixels + (size_t)y * image->stride, rowBytes);

        // The old palette lived in the old block, which is why it was copied into the new one
        // before this free.
        GeFree(image->cpPixels);
        image->cpPixels = block;
        image->palette = palette;
        image->stride = layout.stride;
    }
    image->width = width;
    image->height = height;
    return image;
}

// ---------------------------------------------------------------------------
// Fields

GeImage *GeImageSetStride(GeImage *image, GeInt32 stride)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    image->stride = stride;
    return image;
}

GeImage *GeImageSetPixels(GeImage *image, GeUInt8 *pixels)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    image->cpPixels = pixels;
    return image;
}

GeImage *GeImageSetPalette(GeImage *image, GeRGBA *palette)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    image->palette = palette;
    return image;
}

GeInt32 GeImageGetWidth(const GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    return image->width;
}

GeInt32 GeImageGetHeight(const GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    return image->height;
}

GeInt32 GeImageGetDepth(const GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    return image->depth;
}

GeInt32 GeImageGetStride(const GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    return image->stride;
}

GeUInt8 *GeImageGetPixels(const GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    return image->cpPixels;
}

GeRGBA *GeImageGetPalette(const GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    return image->palette;
}

// ---------------------------------------------------------------------------
// Colours and pixels of a raster format

GeUInt32 GeRGBAToPixel(const GeRGBA *rgbIn, GeInt32 rasterFormat)
{
    IMAGEMODULEASSERT();
    GEASSERT(rgbIn);
    GeUInt32 pixel = 0;
    // The conversion is the driver's standard function for the raster format. Its result is not
    // checked, so pixel starts at 0 and that value is returned if the function writes nothing.
    GESRCGLOBAL(standardFunctions)[geSTANDARDRGBTOPIXEL](&pixel, (void *)rgbIn, rasterFormat);
    return pixel;
}

GeRGBA *GeRGBASetFromPixel(GeRGBA *rgbOut, GeUInt32 pixelValue, GeInt32 rasterFormat)
{
    IMAGEMODULEASSERT();
    GEASSERT(rgbOut);
    // The pixel goes in by the address of this local copy. NULL is returned when the driver
    // function returns false.
    if (!GESRCGLOBAL(standardFunctions)[geSTANDARDPIXELTORGB](rgbOut, &pixelValue, rasterFormat))
        return NULL;
    return rgbOut;
}

// ---------------------------------------------------------------------------
// Plugins, free lists and the module's lifecycle

GeInt32 GeImageRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                              GePluginObjectConstructor constructCB,
                              GePluginObjectDestructor destructCB, GePluginObjectCopy copyCB)
{
    // Plugins must be registered before the module opens. The free list's entry size is fixed from
    // imageTKList.objectSize in _geImageOpen, so a later registration would not fit the records
    // already sized.
    GEASSERT(!imageModule.numInstances);
    GEASSERT(size >= 0);
    return _gePluginRegistryAddPlugin(&imageTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GeImageGetPluginOffset(GeUInt32 pluginID)
{
    IMAGEMODULEASSERT();
    return _gePluginRegistryGetPluginOffset(&imageTKList, pluginID);
}

BOOL GeImageValidatePlugins(const GeImage *image)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    return _gePluginRegistryValidateObject(&imageTKList, image);
}

BOOL GeImageSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc)
{
    imageFreeListBlockSize = blockSize;
    imageFreeListPreallocBlocks = numBlocksToPrealloc;
    return TRUE;
}

BOOL GeImageFormatSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc)
{
    formatFreeListBlockSize = blockSize;
    formatFreeListPreallocBlocks = numBlocksToPrealloc;
    return TRUE;
}

void *_geImageOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    // Every global is cleared before anything is allocated, so that ImageFreeBuffers on a failed
    // open frees only what was actually made.
    imageModule.globalsOffset = offset;
    GEIMAGEGLOBAL(imagePath) = NULL;
    GEIMAGEGLOBAL(imagePathSize) = 0;
    GEIMAGEGLOBAL(scratchMem) = NULL;
    GEIMAGEGLOBAL(scratchMemSize) = 0;
    GEIMAGEGLOBAL(imageFormats) = NULL;
    GEIMAGEGLOBAL(imageFormatFreeList) = NULL;

    // Entries hold pointers: aligned as the records, not to 4 bytes.
    GEIMAGEGLOBAL(imageFreeList) = GeFreeListCreateAndPreallocateSpace(
        imageTKList.objectSize, imageFreeListBlockSize, (GeInt32)alignof(GeImage),
        imageFreeListPreallocBlocks, NULL, geMEMHINTENGINE | 0x18);
    // Nothing else has been allocated yet, so returning here leaves nothing behind.
    if (!GEIMAGEGLOBAL(imageFreeList))
        return NULL;
    GEIMAGEGLOBAL(imageFormatFreeList) = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GeImageFormat), formatFreeListBlockSize,
        (GeInt32)alignof(GeImageFormat), formatFreeListPreallocBlocks, NULL,
        geMEMHINTENGINE | geID_IMAGEMODULE);
    GEIMAGEGLOBAL(imagePath) = (GeChar *)GeMalloc(
        geIMAGEBUFFERSTARTSIZE, geMEMHINTGROWABLE | geMEMHINTENGINE | geID_IMAGEMODULE);
    GEIMAGEGLOBAL(scratchMem) =
        (GeChar *)GeMalloc(geIMAGEBUFFERSTARTSIZE, geMEMHINTGROWABLE | geMEMHINTENGINE | 0x18);
    // If any of the three fails, all are undone, the image free list included, and numInstances is
    // not raised.
    if (!GEIMAGEGLOBAL(imageFormatFreeList) || !GEIMAGEGLOBAL(imagePath) ||
        !GEIMAGEGLOBAL(scratchMem))
    {
        ImageFreeBuffers();
        return NULL;
    }
    GEIMAGEGLOBAL(imagePath)[0] = '\0';
    GEIMAGEGLOBAL(imagePathSize) = geIMAGEBUFFERSTARTSIZE;
    GEIMAGEGLOBAL(scratchMemSize) = geIMAGEBUFFERSTARTSIZE;

    // The count rises only after a full open; GeImageRegisterPlugin asserts on it. Gamma is then
    // reset to 1 on each open.
    imageModule.numInstances++;
    GeImageSetGamma(1.0f);
    return instance;
}

void *_geImageClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    // Each format record goes back to its free list, with its next link read first, before
    // ImageFreeBuffers destroys that list.
    GeImageFormat *format = GEIMAGEGLOBAL(imageFormats);
    while (format)
    {
        GeImageFormat *next = format->nextFormat;
        GeFreeListFree(GEIMAGEGLOBAL(imageFormatFreeList), format);
        format = next;
    }
    GEIMAGEGLOBAL(imageFormats) = NULL;
    ImageFreeBuffers();
    imageModule.numInstances--;
    return instance;
}

// ---------------------------------------------------------------------------
// Internal helpers

BOOL _geImageComputeLayout(GeInt32 width, GeInt32 height, GeInt32 depth, ImageLayout *layout)
{
    // Negative sides, sides above geIMAGEMAXSIDE and depths outside 1 to 32 are rejected, so the
    // 64-bit row size cannot overflow before the stride is cut to 32 bits.
    if (width < 0 || height < 0 || width > geIMAGEMAXSIDE || height > geIMAGEMAXSIDE ||
        depth < 1 || depth > 32)
        return FALSE;
    GeInt64 rowBytes = (GeInt64)IMAGEBYTESPERPIXEL(depth) * width;
    // The row is rounded up to a multiple of 4 bytes. For example, width 10 at depth 8 gives 10
    // bytes, and (10 + 3) & ~3 = 12.
    layout->stride = (GeInt32)((rowBytes + 3) & ~(GeInt64)3);
    layout->pixelBytes = (size_t)height * (size_t)layout->stride;
    // 4 << depth gives 64 bytes (16 GeRGBA entries) at depth 4 and 1024 bytes (256 entries) at
    // depth 8.
    layout->paletteBytes = (depth == 4 || depth == 8) ? ((size_t)4 << depth) : 0;
    return TRUE;
}

// The layout of an image of this size and depth and one block for its pixels
// and palette; NULL, with the error set, for a size out of range or a failed
// allocation. An image without pixels still gets a block of its own.
static GeUInt8 *ImageAllocateBlock(GeInt32 width, GeInt32 height, GeInt32 depth,
                                   ImageLayout *layout)
{
    if (!_geImageComputeLayout(width, height, depth, layout))
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    size_t bytes = layout->pixelBytes + layout->paletteBytes;
    // A zero-sized image, such as one of width 0, still asks for 1 byte, so a NULL result always
    // means the allocation failed.
    GeUInt8 *block = (GeUInt8 *)GeMalloc(bytes ? bytes : 1, geIMAGEHINT);
    if (!block)
        GEERROR(E_GE_NOMEM, (GeInt32)bytes);
    return block;
}

// Frees the path and scratch buffers and both free lists (whichever exist).
static void ImageFreeBuffers(void)
{
    // Every pointer and size is reset after freeing, so a second call finds nothing left to free.
    if (GEIMAGEGLOBAL(scratchMem))
        GeFree(GEIMAGEGLOBAL(scratchMem));
    if (GEIMAGEGLOBAL(imagePath))
        GeFree(GEIMAGEGLOBAL(imagePath));
    GEIMAGEGLOBAL(scratchMem) = NULL;
    GEIMAGEGLOBAL(imagePath) = NULL;
    GEIMAGEGLOBAL(scratchMemSize) = 0;
    GEIMAGEGLOBAL(imagePathSize) = 0;
    if (GEIMAGEGLOBAL(imageFormatFreeList))
        GeFreeListDestroy(GEIMAGEGLOBAL(imageFormatFreeList));
    if (GEIMAGEGLOBAL(imageFreeList))
        GeFreeListDestroy(GEIMAGEGLOBAL(imageFreeList));
    GEIMAGEGLOBAL(imageFormatFreeList) = NULL;
    GEIMAGEGLOBAL(imageFreeList) = NULL;
}
