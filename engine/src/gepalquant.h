// gepalquant.h - the palette quantiser: turns true-colour pictures into
// palettised ones. Colours are gathered in a tree that splits red, green,
// blue and alpha at once (16 children per node) down to the maximum depth;
// the palette is one entry per occupied cell, or, when there are more cells
// than entries, one entry per box of a cut of colour space that keeps the
// squared error small.
//
//   GePalQuant pq;                       // large: callers keep it on the stack
//   GePalQuantInit(&pq);
//   GePalQuantAddImage(&pq, image, 1.0f);
//   GeInt32 colours = GePalQuantResolvePalette(palette, 256, &pq);
//   GePalQuantMatchImage(indices, stride, 8, FALSE, &pq, image);
//   GePalQuantTerm(&pq);
#ifndef GEPALQUANT_H
#define GEPALQUANT_H

#include "plcore/getypes.h"
#include "plcore/gecolor.h"

struct GeFreeList;
struct GeImage;

#define GEPALQUANT_MAXCOLOR 256

// Summed pixel weight, weighted sum and error of a set of colours in match
// space (red and blue scaled against green).
struct GePalQuantStats
{
    GeReal weight;
    GeReal sum[4]; // red, green, blue, alpha
    GeReal error;
    GeUInt8 paletteIndex;
};

struct GePalQuantNode
{
    GePalQuantStats stats;
    GePalQuantNode *child[16]; // bit 3 red, 2 green, 1 blue, 0 alpha
};

// A box of cells: minimum <= cell < maximum on each channel.
struct GePalQuantBox
{
    GeInt32 minimum[4];
    GeInt32 maximum[4];
};

struct GePalQuant
{
    GePalQuantBox boxes[GEPALQUANT_MAXCOLOR];
    GeReal boxErrors[GEPALQUANT_MAXCOLOR];
    GePalQuantStats boxStats[GEPALQUANT_MAXCOLOR];
    GePalQuantNode *root;
    GeFreeList *nodeFreeList;
    GeInt32 depth;                          // the maximum depth at Init
    GeRGBA palette[GEPALQUANT_MAXCOLOR];    // as resolved, for colours never added
    GeInt32 numColors;
};

BOOL GePalQuantSetMaxDepth(GeInt32 depth);
GeInt32 GePalQuantGetMaxDepth(void);

BOOL GePalQuantInit(GePalQuant *pq);
void GePalQuantAddImage(GePalQuant *pq, const GeImage *img, GeReal weight);
GeInt32 GePalQuantResolvePalette(GeRGBA *palette, GeInt32 maxcols, GePalQuant *pq);
void GePalQuantMatchImage(GeUInt8 *dstpixels, GeInt32 dststride, GeInt32 dstdepth,
                          BOOL dstpacked, const GePalQuant *pq, const GeImage *img);
BOOL GePalQuantTerm(GePalQuant *pq);

#endif
