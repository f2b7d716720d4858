// gtcharse.cpp - charsets: the texture raster that holds the built-in font,
// drawn into a palettised image in the two colours and copied into the
// raster.
#include "tool/charse/gtcharse.h"

#include <cstring>

#include "geimage.h"

// Reports in the same way as chrprint.cpp, under the toolkit id.
#define CHARSETERROR(...) \
    GEMODULEERROR(gtCHARSETTOOLKITID, _gtCharsetErrorFormatMessage, __VA_ARGS__)
// Palette entries of the glyph image.
#define CHARSETBACKGROUNDINDEX 0
// Only indices 0 and 1 are drawn with; the rest of the palette is zeroed.
#define CHARSETFOREGROUNDINDEX 1

// Module state: the formatter's text.
static GeChar charsetMessageBuffer[geDEBUGTEXTBUFFERSIZE];

static void DrawGlyphs(GeImage *image, const GtCharsetDesc *desc, const GeUInt8 *font);

// Makes a square texture raster of the size the font needs, then draws the glyphs into it. If
// drawing fails, the raster is destroyed and NULL is returned.
GtCharset *GtCharsetCreate(const GeRGBA *foreGround, const GeRGBA *backGround)
{
    GEASSERT(foreGround);
    GEASSERT(backGround);
    if (!foreGround || !backGround)
    {
        CHARSETERROR(E_GE_NULLP);
        return NULL;
    }
    GtCharsetDesc desc;
    GeInt32 size;
    _gtCharsetAtariFontGet(&desc, &size);
    GtCharset *charSet = GeRasterCreate(size, size, 0, geRASTERTYPETEXTURE);
    if (!charSet)
        return NULL;
    if (!GtCharsetSetColors(charSet, foreGround, backGround))
    {
        GeRasterDestroy(charSet);
        return NULL;
    }
    return charSet;
}

// Builds an 8-bit image the size of the raster, draws every glyph into it with the two colours as
// palette entries, and copies it into the raster. Once the image is made, it is destroyed on every
// path.
GtCharset *GtCharsetSetColors(GtCharset *charSet, const GeRGBA *foreGround,
                              const GeRGBA *backGround)
{
    GEASSERT(charSet);
    GEASSERT(foreGround);
    GEASSERT(backGround);
    if (!charSet || !foreGround || !backGround)
    {
        CHARSETERROR(E_GE_NULLP);
        return NULL;
    }
    GtCharsetDesc desc;
    GeInt32 size;
    const GeUInt8 *font = _gtCharsetAtariFontGet(&desc, &size);
    GeImage *image = GeImageCreate(size, size, 8);
    if (!image)
        return NULL;
    if (!GeImageAllocatePixels(image))
    {
        GeImageDestroy(image);
        return NULL;
    }
    GEASSERT(GeRasterGetWidth(charSet) == GeImageGetWidth(image));
    GEASSERT(GeRasterGetHeight(charSet) == GeImageGetHeight(image));
    // The copy needs equal sizes, so a raster of another size is refused.
    if (GeRasterGetWidth(charSet) != size || GeRasterGetHeight(charSet) != size)
    {
        GeImageDestroy(image);
        return NULL;
    }
    GeRGBA *palette = GeImageGetPalette(image);
    // Clears all 256 entries before setting the two that are used.
    memset(palette, 0, 256 * sizeof(GeRGBA));
    palette[CHARSETBACKGROUNDINDEX] = *backGround;
    palette[CHARSETFOREGROUNDINDEX] = *foreGround;
    DrawGlyphs(image, &desc, font);
    GtCharset *result = GeRasterSetFromImage(charSet, image);
    GeImageDestroy(image);
    return result ? charSet : NULL;
}

// Fills desc from the built-in font, which is the same for every charset; charSet is only checked
// for NULL.
GtCharset *GtCharsetGetDesc(GtCharset *charSet, GtCharsetDesc *desc)
{
    GEASSERT(charSet);
    GEASSERT(desc);
    if (!charSet || !desc)
    {
        CHARSETERROR(E_GE_NULLP);
        return NULL;
    }
    GeInt32 size;
    _gtCharsetAtariFontGet(desc, &size);
    return charSet;
}

BOOL GtCharsetDestroy(GtCharset *charSet)
{
    GEASSERT(charSet);
    if (!charSet)
    {
        CHARSETERROR(E_GE_NULLP);
        return FALSE;
    }
    // The buffer is told first, so it never draws with a destroyed raster.
    _gtCharsetBufferForget(charSet);
    GeRasterDestroy(charSet);
    return TRUE;
}

// Writes into one static buffer, so each call overwrites the text that the previous call returned.
const GeChar *_gtCharsetErrorFormatMessage(GeInt32 code, ...)
{
    va_list args;
    va_start(args, code);
    _geErrorFormatFromTable(charsetMessageBuffer, sizeof(charsetMessageBuffer), NULL, 0,
                            (GeUInt32)code, args);
    va_end(args);
    return charsetMessageBuffer;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Each glyph in its cell, row by row: the cell's 9 pixels cleared, then the
// glyph's bits from the cell's left edge. Pixels outside the cells stay in
// the background colour.
static void DrawGlyphs(GeImage *image, const GtCharsetDesc *desc, const GeUInt8 *font)
{
    GeUInt8 *pixels = GeImageGetPixels(image);
    const GeInt32 stride = GeImageGetStride(image);
    for (GeInt32 y = 0; y < GeImageGetHeight(image); y++)
        memset(pixels + y * stride, CHARSETBACKGROUNDINDEX, (size_t)GeImageGetWidth(image));
    for (GeInt32 g = 0; g < desc->count; g++)
    {
        // Glyph g sits at column g % glyphsPerRow and row g / glyphsPerRow of cells.
        const GeInt32 left = desc->cellWidth * (g % desc->glyphsPerRow);
        const GeInt32 top = desc->cellHeight * (g / desc->glyphsPerRow);
        for (GeInt32 r = 0; r < desc->cellHeight; r++)
        {
            GeUInt8 *row = pixels + (top + r) * stride + left;
            memset(row, CHARSETBACKGROUNDINDEX, (size_t)desc->cellWidth);
            // The loop stops when no set bits remain, so columns past the last set bit keep the
            // background from the memset. For example, byte 0x05 gives foreground at columns 0 and
            // 2 and background at column 1.
            for (GeUInt32 bits = font[g * desc->cellHeight + r], b = 0; bits; bits >>= 1, b++)
                row[b] = (bits & 1) ? CHARSETFOREGROUNDINDEX : CHARSETBACKGROUNDINDEX;
        }
    }
}
