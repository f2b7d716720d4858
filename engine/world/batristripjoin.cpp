// batristripjoin.cpp - strips of a run: their records (from the mesh
// module's strip free list while a method runs) and the join of a run's
// strips into one with repeated indices.
#include "world/batristripimpl.h"

#include "world/baworlderr.h"
#include "world/baworldplugin.h"

#define gpTRISTRIPHINT (geMEMHINTTEMPORARY | gpID_MESHMODULE)

TriStripStrip *TriStripStripCreate(GeUInt32 capacity)
{
    TriStripStrip *strip =
        (TriStripStrip *)GeFreeListAlloc(GPMESHGLOBAL(stripFreeList), gpTRISTRIPHINT);
    if (!strip)
        return NULL;
    strip->indices = (GeUInt16 *)GeMalloc(sizeof(GeUInt16) * (size_t)(capacity ? capacity : 1),
                                          gpTRISTRIPHINT);
    if (!strip->indices)
    {
        GeFreeListFree(GPMESHGLOBAL(stripFreeList), strip);
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)(sizeof(GeUInt16) * capacity));
        return NULL;
    }
    strip->numIndices = 0;
    strip->capacity = capacity;
    strip->next = NULL;
    return strip;
}

void TriStripStripDestroy(TriStripStrip *strip)
{
    if (!strip)
        return;
    GeFree(strip->indices);
    GeFreeListFree(GPMESHGLOBAL(stripFreeList), strip);
}

void TriStripStripListDestroy(TriStripStrip *list)
{
    while (list)
    {
        TriStripStrip *next = list->next;
        TriStripStripDestroy(list);
        list = next;
    }
}

// Capacities are upper bounds of what a strip can receive.
void TriStripStripAppend(TriStripStrip *strip, GeUInt16 index)
{
    GECHECK(strip->numIndices < strip->capacity, );
    strip->indices[strip->numIndices++] = index;
}

void TriStripStripAppendAll(TriStripStrip *strip, const TriStripStrip *from)
{
    for (GeUInt32 i = 0; i < from->numIndices; i++)
        TriStripStripAppend(strip, from->indices[i]);
}

// Joins the run's strips, taken in list order, into one with repeated
// indices; with winding on, every strip starts at an even position and so
// keeps its orientation. NULL when memory runs out.
TriStripStrip *TriStripJoin(TriStripStrip **list, GeUInt32 winding)
{
    GECHECK(list && *list, NULL);
    GeUInt32 capacity = 0;
    for (TriStripStrip *s = *list; s; s = s->next)
        capacity += s->numIndices + 6;
    TriStripStrip *joined = TriStripStripCreate(capacity);
    if (!joined)
        return NULL;
    TriStripStrip *first = *list;
    *list = first->next;
    TriStripStripAppendAll(joined, first);
    TriStripStripDestroy(first);

    while (*list)
    {
        GeUInt32 n = joined->numIndices;
        GeUInt16 last = joined->indices[n - 1];
        GeUInt16 beforeLast = joined->indices[n - 2];
        BOOL even = (n % 2 == 0) || !winding;
        TriStripStrip **at = list;
        while (*at && (*at)->indices[0] != last)
            at = &(*at)->next;
        if (*at)
        {
            if (!even)
                TriStripStripAppend(joined, (*at)->indices[0]);
        }
        else
        {
            at = list;
            while (*at && (*at)->indices[0] != beforeLast)
                at = &(*at)->next;
            if (*at)
            {
                BOOL odd = (n % 2 == 1) || !winding;
                TriStripStripAppend(joined, (*at)->indices[0]);
                if (!odd)
                    TriStripStripAppend(joined, (*at)->indices[0]);
            }
            else
            {
                at = list;
                TriStripStripAppend(joined, last);
                TriStripStripAppend(joined, (*at)->indices[0]);
                if (!even)
                    TriStripStripAppend(joined, (*at)->indices[0]);
            }
        }
        TriStripStrip *s = *at;
        TriStripStripAppendAll(joined, s);
        *at = s->next;
        TriStripStripDestroy(s);
    }
    return joined;
}
