// gtpngread.cpp - reading PNG files into images: libpng decodes straight
// into the image's rows, after transformations that leave one index byte
// per pixel (grey and palette files) or four bytes red, green, blue, alpha.
#include "tool/png/gtpngimpl.h"

#include <csetjmp>

#include "plcore/geerror.h"
#include "plcore/gememory.h"
#include "plcore/gestream.h"

static GeInt32 PNGReadHeader(png_structp png, png_infop info);
static GeInt32 PNGImageDepth(int colourType, int bitDepth);
static void PNGSetTransformations(png_structp png, int colourType, int bitDepth);
static void PNGBuildPalette(png_structp png, png_infop info, GeImage *image);

GeImage *GtPNGImageRead(const GeChar *imageName)
{
    GEASSERT(imageName);
    if (!imageName)
    {
        GEMODULEERROR(geID_PNGTOOLKIT, _gtPNGFormatMessage, E_GE_NULLP);
        return NULL;
    }
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, imageName);
    if (!stream)
        return NULL;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, NULL, PNGError,
                                               PNGWarning, NULL, PNGMalloc, PNGFree);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    if (!info)
    {
        png_destroy_read_struct(png ? &png : NULL, NULL, NULL);
        GeStreamClose(stream, NULL);
        return NULL;
    }

    // Changed after the jump point is set, so kept in memory across the jump.
    GeImage *volatile image = NULL;
    png_bytep *volatile rows = NULL;
    if (setjmp(png_jmpbuf(png)))
    {
        if (rows)
            GeFree(rows);
        if (image)
            GeImageDestroy(image);
        GeStreamClose(stream, NULL);
        png_destroy_read_struct(&png, &info, NULL);
        return NULL;
    }

    png_set_read_fn(png, stream, PNGRead);
    GeInt32 depth = PNGReadHeader(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    image = GeImageCreate((GeInt32)width, (GeInt32)height, depth);
    if (!image || width > geIMAGEMAXSIDE || height > geIMAGEMAXSIDE ||
        !GeImageAllocatePixels(image))
        png_error(png, "No image");
    // Each decoded row must fit the image's row.
    if (png_get_rowbytes(png, info) > (size_t)width * (depth == 32 ? 4 : 1))
        png_error(png, "Row too long");

    rows = (png_bytep *)GeMalloc(sizeof(png_bytep) * height, gtPNGHINT);
    if (!rows)
        png_error(png, "No rows");
    for (png_uint_32 y = 0; y < height; y++)
        rows[y] = image->cpPixels + (size_t)y * image->stride;
    if (depth != 32)
        PNGBuildPalette(png, info, image);

    png_read_image(png, rows);
    png_read_end(png, NULL);
    png_destroy_read_struct(&png, &info, NULL);
    GeFree(rows);
    GeStreamClose(stream, NULL);
    return image;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The chunks up to the pixel data, checked, and libpng's transformations
// set; the image depth. A picture past the bound is refused here, before its
// pixels are made or a row of it is decoded; every refusal raises libpng's
// error, which does not return.
static GeInt32 PNGReadHeader(png_structp png, png_infop info)
{
    png_read_info(png, info);
    png_uint_32 width, height;
    int bitDepth, colourType, interlace;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, NULL, NULL);
    if ((GeUInt64)width * height > geIMAGEFILEMAXPIXELS)
    {
        GEMODULEERROR(geID_PNGTOOLKIT, _gtPNGFormatMessage, E_GE_RANGE);
        png_error(png, "Picture too large");
    }
    GeInt32 depth = PNGImageDepth(colourType, bitDepth);
    if (!depth)
        png_error(png, "Unsupported colour type");
    PNGSetTransformations(png, colourType, bitDepth);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return depth;
}

// 8 for grey, 8 or 4 for palette files (by their bit depth), 32 otherwise;
// 0 for a colour type libpng does not define.
static GeInt32 PNGImageDepth(int colourType, int bitDepth)
{
    switch (colourType)
    {
    case PNG_COLOR_TYPE_GRAY:
        return 8;
    case PNG_COLOR_TYPE_PALETTE:
        return bitDepth == 8 ? 8 : 4;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 32;
    default:
        return 0;
    }
}

static void PNGSetTransformations(png_structp png, int colourType, int bitDepth)
{
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    else if (colourType == PNG_COLOR_TYPE_RGB)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    else if (colourType == PNG_COLOR_TYPE_PALETTE && bitDepth < 8)
        png_set_packing(png);
    else if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
}

// A grey ramp, then the file's palette colours, then its palette alphas.
static void PNGBuildPalette(png_structp png, png_infop info, GeImage *image)
{
    GeInt32 entries = 1 << image->depth;
    for (GeInt32 i = 0; i < entries; i++)
        image->palette[i] = GeRGBA{(GeUInt8)i, (GeUInt8)i, (GeUInt8)i, 255};
    png_colorp colours;
    int numColours;
    if (png_get_valid(png, info, PNG_INFO_PLTE) &&
        png_get_PLTE(png, info, &colours, &numColours))
    {
        for (GeInt32 i = 0; i < numColours && i < entries; i++)
        {
            image->palette[i].red = colours[i].red;
            image->palette[i].green = colours[i].green;
            image->palette[i].blue = colours[i].blue;
        }
    }
    png_bytep alphas = NULL;
    int numAlphas = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS) &&
        png_get_tRNS(png, info, &alphas, &numAlphas, NULL) && alphas)
    {
        for (GeInt32 i = 0; i < numAlphas && i < entries; i++)
            image->palette[i].alpha = alphas[i];
    }
}
