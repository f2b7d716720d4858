// fonttext.cpp - caption rendering: FreeType renders each glyph's coverage into
// a mask, the outline is the mask widened by a disc, and both are painted
// through the canvas. The library and face are opened once per process.
#include "assetgen/fonttext.h"

#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
// The library and face are kept for the whole process; tried stops a failed open from being
// attempted again on every caption.
struct FontState
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool tried = false;
};

// Opens the face on the first call only, so every later call returns the same face, or null if
// that first open failed.
FT_Face CaptionFace()
{
    static FontState state;
    if (!state.tried)
    {
        state.tried = true;
        // When FreeType itself cannot start, the face stays null; when only the font file fails,
        // the face is reset to null.
        if (FT_Init_FreeType(&state.library) == 0 && FT_New_Face(state.library, CaptionFontPath(), 0, &state.face) != 0)
            state.face = nullptr;
    }
    return state.face;
}

// Decodes UTF-8 (the captions hold only well-formed text).
std::vector<unsigned> CodePoints(const std::string &text)
{
    std::vector<unsigned> out;
    for (size_t i = 0; i < text.size();)
    {
        unsigned char c = (unsigned char)text[i];
        // The lead byte sets how many continuation bytes follow. For example, "é" is C3 A9: extra
        // is 1, the code starts as C3 & 1F = 3 and becomes (3 << 6) | 29 = E9.
        int extra = c >= 0xF0 ? 3 : (c >= 0xE0 ? 2 : (c >= 0xC0 ? 1 : 0));
        unsigned code = extra ? (c & (0x3F >> extra)) : c;
        // A sequence cut short by the end of the text keeps only the bits that were read.
        for (int k = 1; k <= extra && i + (size_t)k < text.size(); k++)
            code = (code << 6) | ((unsigned char)text[i + (size_t)k] & 0x3F);
        out.push_back(code);
        i += (size_t)extra + 1;
    }
    return out;
}
} // namespace

const char *CaptionFontPath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

bool DrawCaption(Canvas *canvas, const std::string &text, float cx, float cy, const CaptionStyle &style)
{
    FT_Face face = CaptionFace();
    // The style size is rounded to whole pixels, so 24.0 asks for 24.
    if (!face || FT_Set_Pixel_Sizes(face, 0, (FT_UInt)std::lround(style.size)) != 0)
        return false;
    std::vector<unsigned> codes = CodePoints(text);
    // Width first, from the advances; then the glyphs into a mask.
    int pen = 0;
    // Advances are in 26.6 fixed point, so shifting right by 6 gives whole pixels; a glyph that
    // fails to load adds no width.
    for (unsigned code : codes)
        if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0)
            pen += (int)(face->glyph->advance.x >> 6);
    // The margin leaves room for the outline on every side: a width of 2 gives 4 pixels.
    int margin = (int)std::ceil(style.outlineWidth) + 2;
    int ascent = (int)(face->size->metrics.ascender >> 6), descent = (int)(-face->size->metrics.descender >> 6);
    int mw = pen + 2 * margin, mh = ascent + descent + 2 * margin;
    std::vector<float> mask((size_t)mw * mh, 0.0f);
    int x = margin;
    for (unsigned code : codes)
    {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap &bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; row++)
            for (unsigned col = 0; col < bitmap.width; col++)
            {
                int mx = x + glyph->bitmap_left + (int)col;
                // The baseline lies at margin plus ascent, and bitmap_top is the glyph's height
                // above it.
                int my = margin + ascent - glyph->bitmap_top + (int)row;
                if (mx < 0 || my < 0 || mx >= mw || my >= mh)
                    continue;
                // Rows are pitch bytes apart, which can be more than the width; each byte is read
                // as coverage from 0 to 255.
                float v = (float)bitmap.buffer[(size_t)row * (size_t)bitmap.pitch + col] / 255.0f;
                float &m = mask[(size_t)my * mw + mx];
                // Taking the maximum keeps overlapping glyphs from summing above full coverage.
                m = std::max(m, v);
            }
        x += (int)(glyph->advance.x >> 6);
    }
    int left = (int)std::lround(cx - (float)mw / 2.0f), top = (int)std::lround(cy - (float)mh / 2.0f);
    // The outline: the largest coverage within the outline's radius.
    float r = style.outlineWidth;
    int ri = (int)std::ceil(r);
    Canvas layer(mw, mh);
    for (int my = 0; my < mh; my++)
        for (int mx = 0; mx < mw; mx++)
        {
            float best = 0.0f;
            for (int dy = -ri; dy <= ri; dy++)
                for (int dx = -ri; dx <= ri; dx++)
                {
                    int sx = mx + dx, sy = my + dy;
                    if (sx < 0 || sy < 0 || sx >= mw || sy >= mh)
                        continue;
                    // Coverage is weighted by distance: full up to r − 0.5, none past r + 0.5.
                    // With r = 2, offset (2,1) lies about 2.24 away and gets about 0.26.
                    float reach = Clamp01(r + 0.5f - Len((float)dx, (float)dy));
                    best = std::max(best, mask[(size_t)sy * mw + sx] * reach);
                }
            // The outline is painted first, so the fill sits on top of it.
            if (best > 0.0f)
                Canvas::Over(&layer.At(mx, my), style.outline, best);
            float fill = mask[(size_t)my * mw + mx];
            if (fill > 0.0f)
                Canvas::Over(&layer.At(mx, my), style.fill, fill);
        }
    canvas->Blit(layer, left, top);
    return true;
}
