// chrprint.cpp - printing with a charset: each character becomes a quad of
// the current camera's frame buffer, clipped on the CPU so that texels stay
// one to one with pixels, and drawn as immediate-mode 2D triangles with the
// text render states, either at once or from the print buffer.
#include <cstdlib>
#include <cstring>

#include "driver/common/gerenderstate.h"
#include "gecamera.h"
#include "pipe/p2/geim2d.h"
#include "tool/charse/gtcharse.h"

// Reports an error under the charset toolkit id, with the text formatted by
// _gtCharsetErrorFormatMessage.
#define CHARSETERROR(...) \
    GEMODULEERROR(gtCHARSETTOOLKITID, _gtCharsetErrorFormatMessage, __VA_ARGS__)
// The memory hint used for both the per-print arrays and the print buffer's arrays.
#define CHARSETHINT (geMEMHINTTEMPORARY | gtCHARSETTOOLKITID)
// One quad per character: four vertices, drawn as two triangles through six indices.
#define QUADVERTICES 4
#define QUADINDICES 6
// Opaque white: the texture's colours show unchanged.
#define CHARSETVERTEXCOLOR 0xFFFFFFFFu

// The print buffer gathers quads of one charset in preallocated arrays until they are flushed. The
// arrays exist from GtCharsetOpen to GtCharsetClose, and initialised tells the buffered calls
// whether they may use them.
struct GtCharsetBuffer
{
    BOOL initialised;
    GtCharset *charSet; // of the buffered characters; NULL while empty
    // Counts quads stored, not characters consumed, since skipped or clipped-away characters add
    // nothing. It never exceeds gtCHARSETBUFFERCHARS.
    GeUInt32 numChars;
    // Holds four vertices per quad slot for gtCHARSETBUFFERCHARS slots; indices has six per slot
    // and refers to vertices across the whole buffer.
    GeIm2DVertex *vertices;
    GeUInt16 *indices;
};

// Module state: the print buffer, and the character that makes no quad. It
// starts as a space; the first print that draws spaces turns it off for
// good.
static GtCharsetBuffer _gtgBuffer = {FALSE, NULL, 0, NULL, NULL};
// Compared with each character before it is placed. Once set to 0, it matches no character of a
// string measured by strlen.
static GeChar charsetSkipCharacter = ' ';

static GtCharset *CharsetPrintNoSubRaster(GtCharset *charSet, const GeChar *string, GeInt32 x,
                                          GeInt32 y);
static GeInt32 CharsetProcessString(const GeChar *string, GeInt32 length, GtCharset *charSet,
                                    GeInt32 x, GeInt32 y, GeIm2DVertex *vertices,
                                    GeUInt16 *indices, GeInt32 baseIndex, GeInt32 hideSpaces);
static void CharsetRender(GtCharset *charSet, GeIm2DVertex *vertices, GeUInt16 *indices,
                          GeInt32 numQuads);

// Draws the string at once, outside the buffer; an empty string returns the charset without
// drawing.
GtCharset *GtCharsetPrint(GtCharset *charSet, const GeChar *string, GeInt32 x, GeInt32 y)
{
    GECHECK(charSet, NULL);
    GECHECK(string, NULL);
    if (!*string)
        return charSet;
    return CharsetPrintNoSubRaster(charSet, string, x, y);
}

// Refuses a second open. If the index array cannot be allocated, the vertex array is freed again,
// so a failed open leaves nothing allocated.
BOOL GtCharsetOpen(void)
{
    GECHECK(_gtgBuffer.initialised == FALSE, FALSE);
    _gtgBuffer.vertices = (GeIm2DVertex *)GeMalloc(
        sizeof(GeIm2DVertex) * QUADVERTICES * gtCHARSETBUFFERCHARS, CHARSETHINT);
    if (!_gtgBuffer.vertices)
        return FALSE;
    _gtgBuffer.indices = (GeUInt16 *)GeMalloc(
        sizeof(GeUInt16) * QUADINDICES * gtCHARSETBUFFERCHARS, CHARSETHINT);
    if (!_gtgBuffer.indices)
    {
        GeFree(_gtgBuffer.vertices);
        _gtgBuffer.vertices = NULL;
        return FALSE;
    }
    _gtgBuffer.numChars = 0;
    _gtgBuffer.charSet = NULL;
    _gtgBuffer.initialised = TRUE;
    return TRUE;
}

// Frees the arrays without drawing; GtCharsetBufferFlush must come first for buffered quads to be
// drawn.
void GtCharsetClose(void)
{
    GECHECK(_gtgBuffer.initialised != FALSE, );
    GeFree(_gtgBuffer.vertices);
    GeFree(_gtgBuffer.indices);
    _gtgBuffer.vertices = NULL;
    _gtgBuffer.indices = NULL;
    _gtgBuffer.initialised = FALSE;
}

// Appends the string's quads to the buffer. It flushes first when the buffer holds another
// charset's quads, since one draw uses one texture. A string longer than the remaining room is
// split: the part that fits is stored, the buffer is drawn, and the rest continues.
GtCharset *GtCharsetPrintBuffered(GtCharset *charSet, const GeChar *string, GeInt32 x, GeInt32 y,
                                  GeInt32 hideSpaces)
{
    GECHECK(charSet, NULL);
    GECHECK(string, NULL);
    GECHECK(_gtgBuffer.initialised != FALSE, NULL);
    GeInt32 remaining = (GeInt32)strlen(string);
    if (remaining == 0)
        return NULL;
    if (_gtgBuffer.charSet && _gtgBuffer.charSet != charSet)
        GtCharsetBufferFlush();
    _gtgBuffer.charSet = charSet;
    while (remaining > 0)
    {
        // Example: with 1,000 quads stored and 30 characters left, room is 24. Those 24 are
        // processed and the buffer flushed, and the remaining 6 go into the empty buffer on the
        // next pass.
        const GeInt32 room = gtCHARSETBUFFERCHARS - (GeInt32)_gtgBuffer.numChars;
        const GeInt32 take = remaining < room ? remaining : room;
        // baseIndex is four times the quads already stored, so the new indices point at the new
        // vertices. At most 1,024 quads make 4,096 vertices, which fits in GeUInt16.
        _gtgBuffer.numChars += (GeUInt32)CharsetProcessString(
            string, take, charSet, x, y, _gtgBuffer.vertices + QUADVERTICES * _gtgBuffer.numChars,
            _gtgBuffer.indices + QUADINDICES * _gtgBuffer.numChars,
            QUADVERTICES * (GeInt32)_gtgBuffer.numChars, hideSpaces);
        // Everything fit, so the characters stay buffered for a later flush.
        if (remaining < room)
            break;
        // Full: draw it and go on with the rest of the string.
        GtCharsetBufferFlush();
        string += room;
        remaining -= room;
        // The pen for the rest of the string starts 8 pixels further right for each character
        // consumed.
        x += 8 * room;
        // Flushing cleared the owner, so it is set again before the next part is stored.
        _gtgBuffer.charSet = charSet;
    }
    // If every character was skipped or off screen, the buffer is left without an owner, so
    // another charset can use it without a flush.
    if (_gtgBuffer.numChars == 0)
        _gtgBuffer.charSet = NULL;
    return charSet;
}

// Draws the buffered quads with their charset and empties the buffer; an empty buffer just returns
// TRUE.
BOOL GtCharsetBufferFlush(void)
{
    GECHECK(_gtgBuffer.initialised != FALSE, FALSE);
    if (_gtgBuffer.numChars > 0)
    {
        GEASSERT(NULL != _gtgBuffer.charSet);
        if (_gtgBuffer.charSet)
            CharsetRender(_gtgBuffer.charSet, _gtgBuffer.vertices, _gtgBuffer.indices,
                          (GeInt32)_gtgBuffer.numChars);
    }
    _gtgBuffer.numChars = 0;
    _gtgBuffer.charSet = NULL;
    return TRUE;
}

// Called by GtCharsetDestroy before the raster is destroyed. It does nothing unless this charset
// owns buffered quads.
void _gtCharsetBufferForget(const GtCharset *charSet)
{
    const BOOL nothingBuffered = (_gtgBuffer.initialised == FALSE) ||
                                 (_gtgBuffer.charSet != charSet) || (_gtgBuffer.numChars == 0);
    if (nothingBuffered)
        return;
    GEASSERT((_gtgBuffer.initialised == FALSE) || (_gtgBuffer.charSet != charSet) ||
             (_gtgBuffer.numChars == 0));
    GEMESSAGE("The character set being destroyed still has characters buffered for printing. "
              "GtCharsetBufferFlush should be called prior to destroying a character set if "
              "there may be any buffered characters left.");
    // Its raster goes away: those characters can never be drawn.
    _gtgBuffer.numChars = 0;
    _gtgBuffer.charSet = NULL;
}

// ---------------------------------------------------------------------------
// Internal helpers

static GtCharset *CharsetPrintNoSubRaster(GtCharset *charSet, const GeChar *string, GeInt32 x,
                                          GeInt32 y)
{
    const GeInt32 length = (GeInt32)strlen(string);
    // The arrays are sized for every character of the string, since each one may make a quad.
    GeIm2DVertex *vertices =
        (GeIm2DVertex *)GeMalloc(sizeof(GeIm2DVertex) * QUADVERTICES * (size_t)length, CHARSETHINT);
    GeUInt16 *indices =
        (GeUInt16 *)GeMalloc(sizeof(GeUInt16) * QUADINDICES * (size_t)length, CHARSETHINT);
    if (!vertices || !indices)
    {
        if (vertices)
            GeFree(vertices);
        if (indices)
            GeFree(indices);
        // Reports the total number of bytes that were asked for.
        CHARSETERROR(E_GE_NOMEM,
                     (GeInt32)((sizeof(GeIm2DVertex) * QUADVERTICES +
                                sizeof(GeUInt16) * QUADINDICES) *
                               (size_t)length));
        return NULL;
    }
    // Passing hideSpaces 0 turns off the skip character, so spaces are drawn from here on.
    const GeInt32 quads =
        CharsetProcessString(string, length, charSet, x, y, vertices, indices, 0, 0);
    if (quads > 0)
        CharsetRender(charSet, vertices, indices, quads);
    GeFree(vertices);
    GeFree(indices);
    // A string that lies wholly off screen makes no quad and also returns NULL.
    return quads > 0 ? charSet : NULL;
}

// Writes one quad per visible character into vertices and indices and returns how many it wrote.
// Each quad covers the glyph's texels and the same number of screen pixels, clipped to the current
// camera's raster.
static GeInt32 CharsetProcessString(const GeChar *string, GeInt32 length, GtCharset *charSet,
                                    GeInt32 x, GeInt32 y, GeIm2DVertex *vertices,
                                    GeUInt16 *indices, GeInt32 baseIndex, GeInt32 hideSpaces)
{
    GtCharsetDesc desc;
    GeInt32 size;
    _gtCharsetAtariFontGet(&desc, &size);
    const GeReal texWidth = (GeReal)GeRasterGetWidth(charSet);
    const GeReal texHeight = (GeReal)GeRasterGetHeight(charSet);
    // Texture coordinates aim at texel centres: texel n maps to (n + 0.5) / size, so texel 8 of a
    // 128-wide raster gives about 0.0664.
    const GeReal scaleU = 1.0f / texWidth, scaleV = 1.0f / texHeight;
    const GeReal halfU = 0.5f / texWidth, halfV = 0.5f / texHeight;
    GeCamera *camera = GeCameraGetCurrentCamera();
    GECHECK(NULL != camera, 0);
    GeRaster *dest = GeCameraGetRaster(camera);
    GECHECK(NULL != dest, 0);
    const GeInt32 w = GeRasterGetWidth(dest), h = GeRasterGetHeight(dest);
    // Every vertex gets the near screen depth and the reciprocal of the near clip distance.
    const GeReal z = GeIm2DGetNearScreenZ();
    const GeReal rhw = 1.0f / GeCameraGetNearClipPlane(camera);
    if (hideSpaces == 0)
        charsetSkipCharacter = 0;

    GeInt32 quads = 0;
    // The pen moves one glyph width per character, including skipped and clipped ones, so later
    // characters keep their places.
    for (GeInt32 i = 0, pen = x; i < length; i++, pen += desc.width)
    {
        const GeChar c = string[i];
        if (c == charsetSkipCharacter)
            continue;
        GeInt32 x0 = pen, y0 = y, x1 = pen + desc.width, y1 = y + desc.height;
        // A glyph lying wholly outside the raster makes no quad.
        if (y >= h || y1 <= 0 || pen >= w || x1 <= 0)
            continue;
        // Codes outside the font select texels beyond its cells.
        const GeUInt32 glyph = (GeUInt32)((GeInt32)(signed char)c - 0x20);
        // Example: '!' is glyph 1, in the first row of cells and the second column, so texLeft is
        // one cellWidth and texTop is 0.
        GeInt64 texLeft = (GeInt64)(glyph % (GeUInt32)desc.glyphsPerRow) * desc.cellWidth;
        GeInt64 texTop = (GeInt64)(glyph / (GeUInt32)desc.glyphsPerRow) * desc.cellHeight;
        GeInt64 texRight = texLeft + desc.width, texBottom = texTop + desc.height;
        // Each clamp moves the matching texture edge by the same count, keeping one texel per
        // pixel. With y = -3, the top three glyph rows are dropped and texTop grows by 3.
        if (y0 < 0)
        {
            texTop -= y0;
            y0 = 0;
        }
        if (y1 > h - 1)
        {
            y1 = h - 1;
            texBottom = texTop - y0 + h - 1;
        }
        if (x0 < 0)
        {
            texLeft -= x0;
            x0 = 0;
        }
        // With w = 640 and a pen at 636, x1 is clamped to 639 and texRight becomes texLeft + 3,
        // covering the three visible columns.
        if (x1 > w - 1)
        {
            x1 = w - 1;
            texRight = texLeft - x0 + w - 1;
        }
        const GeReal l = (GeReal)texLeft * scaleU + halfU, r = (GeReal)texRight * scaleU + halfU;
        const GeReal t = (GeReal)texTop * scaleV + halfV, b = (GeReal)texBottom * scaleV + halfV;
        // Corners run top-left, bottom-left, bottom-right, top-right, each with the matching
        // texture corner.
        const GeReal xs[QUADVERTICES] = {(GeReal)x0, (GeReal)x0, (GeReal)x1, (GeReal)x1};
        const GeReal ys[QUADVERTICES] = {(GeReal)y0, (GeReal)y1, (GeReal)y1, (GeReal)y0};
        const GeReal us[QUADVERTICES] = {l, l, r, r};
        const GeReal vs[QUADVERTICES] = {t, b, b, t};
        GeIm2DVertex *quad = vertices + QUADVERTICES * quads;
        for (int k = 0; k < QUADVERTICES; k++)
            quad[k] = {xs[k], ys[k], z, rhw, CHARSETVERTEXCOLOR, us[k], vs[k]};
        // Indices are offset by baseIndex so that quads appended to a partly filled buffer point
        // at their own vertices.
        const GeUInt16 base = (GeUInt16)(baseIndex + QUADVERTICES * quads);
        // Two triangles per quad: 0,1,2 and 0,2,3.
        const GeUInt16 order[QUADINDICES] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < QUADINDICES; k++)
            indices[QUADINDICES * quads + k] = (GeUInt16)(base + order[k]);
        quads++;
    }
    return quads;
}

// Draws the quads with the text states: no Z, nearest texels of the
// charset, alpha blending, no culling; the seven states are put back after.
static void CharsetRender(GtCharset *charSet, GeIm2DVertex *vertices, GeUInt16 *indices,
                          GeInt32 numQuads)
{
    // Every value is read before the first set, so the restore loop puts back the caller's states
    // rather than the text states.
    static const GeRenderState saved[] = {
        geRENDERSTATEZTESTENABLE,  geRENDERSTATEZWRITEENABLE,  geRENDERSTATESRCBLEND,
        geRENDERSTATEDESTBLEND,    geRENDERSTATETEXTURERASTER, geRENDERSTATETEXTUREFILTER,
        geRENDERSTATECULLMODE};
    // One slot per saved state, filled by GeRenderStateGet.
    void *values[sizeof(saved) / sizeof(saved[0])];
    for (size_t i = 0; i < sizeof(saved) / sizeof(saved[0]); i++)
        GeRenderStateGet(saved[i], &values[i]);
    GeRenderStateSet(geRENDERSTATEZTESTENABLE, (void *)0);
    GeRenderStateSet(geRENDERSTATEZWRITEENABLE, (void *)0);
    GeRenderStateSet(geRENDERSTATETEXTUREFILTER, (void *)1);
    // The charset raster is the texture for every quad of this draw.
    GeRenderStateSet(geRENDERSTATETEXTURERASTER, (void *)charSet);
    GeRenderStateSet(geRENDERSTATESRCBLEND, (void *)5);
    GeRenderStateSet(geRENDERSTATEDESTBLEND, (void *)6);
    GeRenderStateSet(geRENDERSTATECULLMODE, (void *)1);
    // Draws all the quads as one indexed triangle list.
    GeIm2DRenderIndexedPrimitive(gePRIMTYPETRILIST, vertices, QUADVERTICES * numQuads, indices,
                                 QUADINDICES * numQuads);
    for (size_t i = 0; i < sizeof(saved) / sizeof(saved[0]); i++)
        GeRenderStateSet(saved[i], values[i]);
}
