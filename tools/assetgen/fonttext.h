// fonttext.h - captions: text in DejaVu Sans Bold rendered through FreeType,
// filled in one colour over an outline in another.
#ifndef TOOLS_ASSETGEN_FONTTEXT_H
#define TOOLS_ASSETGEN_FONTTEXT_H

#include <string>

#include "assetgen/canvas.h"

// The font file the captions are drawn with.
const char *CaptionFontPath();

struct CaptionStyle
{
    float size = 24.0f; // pixel height of the em square
    Colour fill = Colour{1, 1, 1, 1};
    Colour outline = Colour{0.15f, 0.1f, 0.05f, 1};
    float outlineWidth = 2.0f;
};

// Draws the text (UTF-8, one line) centred on (cx, cy); false when the font
// cannot be loaded.
bool DrawCaption(Canvas *canvas, const std::string &text, float cx, float cy, const CaptionStyle &style);

#endif
