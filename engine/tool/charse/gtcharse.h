// gtcharse.h - bitmap-font text: a charset is a texture raster holding the
// built-in 8 x 14 font (codes 0x20 to 0x7A) in two colours; printing turns
// each character into a screen-space quad of the current camera's frame
// buffer, drawn at once or gathered in a buffer of up to 1,024 characters.
//
//   GeRGBA white = {255, 255, 255, 255}, clear = {0, 0, 0, 0};
//   GtCharset *font = GtCharsetCreate(&white, &clear);
//   ... between the camera's begin and end update:
//   GtCharsetPrint(font, "score 12", 8, 8);
//   GtCharsetDestroy(font);
#ifndef GTCHARSE_H
#define GTCHARSE_H

#include "geraster.h"
#include "plcore/gecolor.h"

// The toolkit reports its errors under this id; it has no codes of its own.
#define gtCHARSETTOOLKITID 0x180

typedef GeRaster GtCharset;

// The layout of the built-in font in its raster.
struct GtCharsetDesc
{
    GeInt32 width;        // glyph width, also the pen advance
    GeInt32 height;       // glyph height
    GeInt32 cellWidth;    // a glyph's cell in the raster: one empty column
    GeInt32 cellHeight;   // and one empty row beyond the glyph
    GeInt32 count;        // glyphs, for codes 0x20 onwards
    GeInt32 glyphsPerRow; // cells per raster row
    GeInt32 rows;         // rows of cells
};

// The most characters the print buffer holds.
#define gtCHARSETBUFFERCHARS 1024

GtCharset *GtCharsetCreate(const GeRGBA *foreGround, const GeRGBA *backGround);
// Redraws every glyph in the new colours.
GtCharset *GtCharsetSetColors(GtCharset *charSet, const GeRGBA *foreGround,
                              const GeRGBA *backGround);
GtCharset *GtCharsetGetDesc(GtCharset *charSet, GtCharsetDesc *desc);
// Characters of this charset still buffered are dropped with it.
BOOL GtCharsetDestroy(GtCharset *charSet);

// x, y: the top-left pixel of the first glyph. Spaces are drawn as blank
// glyphs in the background colour.
GtCharset *GtCharsetPrint(GtCharset *charSet, const GeChar *string, GeInt32 x, GeInt32 y);

// The print buffer: open before buffered printing, close after it.
BOOL GtCharsetOpen(void);
void GtCharsetClose(void);
// NULL for an empty string. hideSpaces 0 draws spaces from then on (see
// the skip character in chrprint.cpp).
GtCharset *GtCharsetPrintBuffered(GtCharset *charSet, const GeChar *string, GeInt32 x, GeInt32 y,
                                  GeInt32 hideSpaces);
BOOL GtCharsetBufferFlush(void);

// The font table (15 bytes per glyph, bit 0 the leftmost pixel) with its
// layout and the raster size it needs.
const GeUInt8 *_gtCharsetAtariFontGet(GtCharsetDesc *desc, GeInt32 *rasterSize);
// "NAME : message" of a common code (the toolkit has none of its own).
const GeChar *_gtCharsetErrorFormatMessage(GeInt32 code, ...);
// Drops the buffered characters of a charset that goes away.
void _gtCharsetBufferForget(const GtCharset *charSet);

#endif
