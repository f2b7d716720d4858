// d3d9palette.cpp - palettes of P8 rasters: the records, taken from their own
// free list, and the device palette numbers under which the device stores them
// (handed out increasing from 0, reused last-given-back first).
#include "driver/d3d9/d3d9raster.h"

// Module state.
namespace
{
constexpr GeUInt32 MEMHINTDRIVER = 0x30411;
constexpr GeUInt32 MEMHINTPALETTEINDICES = 0x1030411;
// The free-number stack grows by this many entries each time it fills.
constexpr GeUInt32 PALETTEINDEXGROWTH = 512;

// Created on the first D3D9PaletteCreate and destroyed by D3D9PaletteClose.
GeFreeList *PaletteFreeList;
// Count of numbers ever handed out; only numbers below it are taken back.
GeUInt32 MaxPaletteIndex;
// Stack of given-back numbers, with its top at NumPaletteIndexFree - 1.
GeUInt16 *PaletteIndexFree;
GeUInt32 NumPaletteIndexFree;
GeUInt32 MaxPaletteIndexFree;

GeUInt32 FindAvailablePaletteIndex(void);
} // namespace

// NULL when the free list cannot be made or a record cannot be taken from it.
GeD3D9Palette *D3D9PaletteCreate(void)
{
    if (PaletteFreeList == NULL)
    {
        PaletteFreeList = GeFreeListCreate(sizeof(GeD3D9Palette), 64, 4, MEMHINTDRIVER);
        if (PaletteFreeList == NULL)
        {
            return NULL;
        }
    }
    GeD3D9Palette *palette = (GeD3D9Palette *)GeFreeListAlloc(PaletteFreeList, MEMHINTDRIVER);
    if (palette != NULL)
    {
        palette->globalindex = FindAvailablePaletteIndex();
    }
    return palette;
}

// Takes a record from D3D9PaletteCreate; its number goes back on the stack for reuse.
void D3D9PaletteDestroy(GeD3D9Palette *palette)
{
    AddAvailablePaletteIndex(palette->globalindex);
    GeFreeListFree(PaletteFreeList, palette);
}

void AddAvailablePaletteIndex(GeUInt32 index)
{
    if (!(index < MaxPaletteIndex))
    {
        GED3D9ASSERTTEXT("index < MaxPaletteIndex");
        return;
    }
    // With no room left the stack grows: the first push allocates 512 entries, and the 513th grows
    // it to 1024.
    if (NumPaletteIndexFree >= MaxPaletteIndexFree)
    {
        const GeUInt32 capacity = MaxPaletteIndexFree + PALETTEINDEXGROWTH;
        GeUInt16 *grown = (GeUInt16 *)(PaletteIndexFree == NULL
                                           ? GeMalloc(capacity * sizeof(GeUInt16), MEMHINTPALETTEINDICES)
                                           : GeRealloc(PaletteIndexFree, capacity * sizeof(GeUInt16),
                                                       MEMHINTPALETTEINDICES));
        // On failure the old stack stays as it was, and this number is not reused.
        if (grown == NULL)
        {
            GED3D9ASSERTTEXT("PaletteIndexFree != NULL");
            return;
        }
        PaletteIndexFree = grown;
        MaxPaletteIndexFree = capacity;
    }
    PaletteIndexFree[NumPaletteIndexFree++] = (GeUInt16)index;
}

// After this call, numbering restarts at 0 and the next create makes a new free list.
void D3D9PaletteClose(void)
{
    NumPaletteIndexFree = 0;
    MaxPaletteIndexFree = 0;
    MaxPaletteIndex = 0;
    GeFree(PaletteIndexFree);
    PaletteIndexFree = NULL;
    if (PaletteFreeList != NULL)
    {
        GeFreeListDestroy(PaletteFreeList);
        PaletteFreeList = NULL;
    }
}

namespace
{
// The last number given back, else a new one.
GeUInt32 FindAvailablePaletteIndex(void)
{
    // Last in, first out: giving back 3 and then 5 makes the next two creates get 5 and then 3.
    if (NumPaletteIndexFree > 0)
    {
        if (!(PaletteIndexFree != NULL))
        {
            GED3D9ASSERTTEXT("PaletteIndexFree != NULL");
        }
        return PaletteIndexFree[--NumPaletteIndexFree];
    }
    // After 0, 1 and 2 have been handed out, this returns 3 and leaves the count at 4.
    return MaxPaletteIndex++;
}
} // namespace
