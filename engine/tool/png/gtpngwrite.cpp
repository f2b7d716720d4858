// gtpngwrite.cpp - writing images as PNG files: 4- and 8-bit images as
// palette PNGs of that bit depth with a transparency entry for every colour
// (4-bit indices are packed two to a byte by libpng), 32-bit images as RGBA.
#include "tool/png/gtpngimpl.h"

#include <csetjmp>

#include "plcore/geerror.h"
#include "plcore/gememory.h"
#include "plcore/gestream.h"

GeImage *GtPNGImageWrite(GeImage *image, const GeChar *imageName)
{
    if (!image || !imageName)
        return image;
    GeInt32 depth = image->depth;
    // Only what a PNG can hold is written: no file is made for anything else.
    if ((depth != 4 && depth != 8 && depth != 32) || !image->cpPixels ||
        (depth != 32 && !image->palette) || image->width < 1 || image->height < 1)
    {
        GEMODULEERROR(geID_PNGTOOLKIT, _gtPNGFormatMessage, E_GE_INVIMAGEFORMAT);
        return NULL;
    }
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMWRITE, imageName);
    if (!stream)
        return NULL;
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, NULL, PNGError,
                                                PNGWarning, NULL, PNGMalloc, PNGFree);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    if (!info)
    {
        png_destroy_write_struct(png ? &png : NULL, NULL);
        GeStreamClose(stream, NULL);
        return NULL;
    }

    png_colorp volatile colours = NULL;
    png_bytep volatile alphas = NULL;
    png_bytep *volatile rows = NULL;
    if (setjmp(png_jmpbuf(png)))
    {
        if (colours)
            GeFree(colours);
        if (alphas)
            GeFree(alphas);
        if (rows)
            GeFree(rows);
        GeStreamClose(stream, NULL);
        png_destroy_write_struct(&png, &info);
        return NULL;
    }

    png_set_write_fn(png, stream, PNGWrite, PNGFlush);
    png_set_IHDR(png, info, (png_uint_32)image->width, (png_uint_32)image->height,
                 depth == 4 ? 4 : 8,
                 depth == 32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (depth != 32)
    {
        int entries = 1 << depth;
        colours = (png_colorp)GeMalloc(sizeof(png_color) * (size_t)entries, gtPNGHINT);
        alphas = (png_bytep)GeMalloc((size_t)entries, gtPNGHINT);
        if (!colours || !alphas)
            png_error(png, "No palette");
        for (int i = 0; i < entries; i++)
        {
            colours[i].red = image->palette[i].red;
            colours[i].green = image->palette[i].green;
            colours[i].blue = image->palette[i].blue;
            alphas[i] = image->palette[i].alpha;
        }
        png_set_PLTE(png, info, colours, entries);
        png_set_tRNS(png, info, alphas, entries, NULL);
    }
    png_write_info(png, info);
    png_set_packing(png);

    rows = (png_bytep *)GeMalloc(sizeof(png_bytep) * (size_t)image->height, gtPNGHINT);
    if (!rows)
        png_error(png, "No rows");
    for (GeInt32 y = 0; y < image->height; y++)
        rows[y] = image->cpPixels + (size_t)y * image->stride;
    png_write_image(png, rows);
    png_write_end(png, info);

    GeFree(colours);
    GeFree(alphas);
    GeFree(rows);
    png_destroy_write_struct(&png, &info);
    // A file that could not be completed is a failed write.
    return GeStreamClose(stream, NULL) ? image : NULL;
}
