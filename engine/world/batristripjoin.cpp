// batristripjoin.cpp - strips of a run: their records (from the mesh
// module's strip free list while a method runs) and the join of a run's
// strips into one with repeated indices.
#include "world/batristripimpl.h"

#include <cstring>

#include "world/bakeytable.h"
#include "world/bameshop.h"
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

// Per first index: 1 + the first strip in list order, not yet taken, that
// starts there (0 for none). Directly by index less the smallest when the
// strips' first indices spread over no more values than eight for each
// strip, else through a key table, so that the memory follows the strips.
struct StartHeads
{
    GeUInt16 firstIndex;
    size_t span;
    GeUInt64 *direct;
    GpKeyTable table;
};

static BOOL StartHeadsCreate(StartHeads *heads, TriStripStrip *list, GeUInt32 count)
{
    memset(heads, 0, sizeof(*heads));
    GeUInt16 least = 0xFFFF, most = 0;
    for (TriStripStrip *s = list; s; s = s->next)
    {
        least = s->indices[0] < least ? s->indices[0] : least;
        most = s->indices[0] > most ? s->indices[0] : most;
    }
    heads->firstIndex = least;
    heads->span = (size_t)most - least + 1;
    if (heads->span > 8 * (size_t)count)
        return _gpKeyTableCreate(&heads->table, count, gpTRISTRIPHINT);
    heads->direct = (GeUInt64 *)GeCalloc(heads->span, sizeof(GeUInt64), gpTRISTRIPHINT);
    return heads->direct != NULL;
}

static void StartHeadsDestroy(StartHeads *heads)
{
    if (heads->direct)
        GeFree(heads->direct);
    _gpKeyTableDestroy(&heads->table);
}

// The head of the index, NULL when no strip starts there; added when asked
// (NULL only if the key table refused it).
static GeUInt64 *HeadOf(StartHeads *heads, GeUInt16 index, BOOL add)
{
    if (!heads->direct)
        return add ? _gpKeyTableFindOrAdd(&heads->table, index) : _gpKeyTableFind(&heads->table, index);
    size_t at = (size_t)index - heads->firstIndex;
    return index >= heads->firstIndex && at < heads->span ? &heads->direct[at] : NULL;
}

// The first strip in list order, not yet taken, that starts at the index;
// count when there is none. Taken strips are dropped from the chain's head
// as they are met, so each is passed over once (the steps are counted).
static GeUInt32 FirstLeftStartingAt(StartHeads *heads, const GeUInt32 *nextSameStart,
                                    const GeUInt8 *taken, GeUInt32 count, GeUInt16 index)
{
    GeUInt64 *first = HeadOf(heads, index, FALSE);
    if (!first || !*first)
        return count;
    GeUInt32 k = (GeUInt32)*first - 1;
    _gpMeshOpSteps++;
    while (k < count && taken[k])
    {
        k = nextSameStart[k];
        _gpMeshOpSteps++;
    }
    *first = (GeUInt64)k + 1;
    return k;
}

// Puts the list's strips in order and chains those with the same first
// index, in list order. The key table is made for a first index per strip,
// so it refuses none: FALSE only if it did.
static BOOL ChainByFirstIndex(TriStripStrip *list, TriStripStrip **order, GeUInt32 count,
                              StartHeads *heads, GeUInt32 *nextSameStart)
{
    GeUInt32 i = 0;
    for (TriStripStrip *s = list; s; s = s->next)
        order[i++] = s;
    for (GeUInt32 k = count; k-- > 0;)
    {
        GeUInt64 *first = HeadOf(heads, order[k]->indices[0], TRUE);
        if (!first)
            return FALSE;
        nextSameStart[k] = *first ? (GeUInt32)*first - 1 : count;
        *first = (GeUInt64)k + 1;
    }
    return TRUE;
}

// Joins the run's strips, taken in list order, into one with repeated
// indices; with winding on, every strip starts at an even position and so
// keeps its orientation. Each step takes the first strip (in list order)
// that starts at the joined strip's last index, else at the one before it,
// else the first strip left. The strips that start at each index are
// chained in list order, the chains' heads kept by index, so each step
// finds its strip without walking the list: a run of many short strips
// joins in time linear in its strips, whatever their indices.
// NULL when memory runs out (the list is left as it was).
TriStripStrip *TriStripJoin(TriStripStrip **list, GeUInt32 winding)
{
    GECHECK(list && *list, NULL);
    GeUInt32 capacity = 0;
    GeUInt32 count = 0;
    for (TriStripStrip *s = *list; s; s = s->next)
    {
        capacity += s->numIndices + 6;
        count++;
    }
    TriStripStrip *joined = TriStripStripCreate(capacity);
    TriStripStrip **order = (TriStripStrip **)GeMalloc(sizeof(TriStripStrip *) * count, gpTRISTRIPHINT);
    // Per strip: the next strip in list order with the same first index;
    // per index: 1 + the first such strip not yet taken. count marks the end.
    GeUInt32 *nextSameStart = (GeUInt32 *)GeMalloc(sizeof(GeUInt32) * count, gpTRISTRIPHINT);
    StartHeads firstByStart;
    BOOL headsMade = StartHeadsCreate(&firstByStart, *list, count);
    GeUInt8 *taken = (GeUInt8 *)GeCalloc(count, 1, gpTRISTRIPHINT);
    BOOL chained = order && nextSameStart && headsMade && taken &&
                   ChainByFirstIndex(*list, order, count, &firstByStart, nextSameStart);
    if (joined && !chained)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)(sizeof(GeUInt32) * count));
        TriStripStripDestroy(joined);
        joined = NULL;
    }
    if (joined)
    {
        GeUInt32 firstLeft = 0;
        for (GeUInt32 step = 0; step < count; step++)
        {
            GeUInt32 at = count;
            if (step == 0)
            {
                at = 0;
            }
            else
            {
                GeUInt32 n = joined->numIndices;
                GeUInt16 last = joined->indices[n - 1];
                GeUInt16 beforeLast = joined->indices[n - 2];
                BOOL even = (n % 2 == 0) || !winding;
                if ((at = FirstLeftStartingAt(&firstByStart, nextSameStart, taken, count, last)) < count)
                {
                    if (!even)
                        TriStripStripAppend(joined, last);
                }
                else if ((at = FirstLeftStartingAt(&firstByStart, nextSameStart, taken, count,
                                                   beforeLast)) < count)
                {
                    BOOL odd = (n % 2 == 1) || !winding;
                    TriStripStripAppend(joined, beforeLast);
                    if (!odd)
                        TriStripStripAppend(joined, beforeLast);
                }
                else
                {
                    while (taken[firstLeft])
                    {
                        firstLeft++;
                        _gpMeshOpSteps++;
                    }
                    at = firstLeft;
                    TriStripStripAppend(joined, last);
                    TriStripStripAppend(joined, order[at]->indices[0]);
                    if (!even)
                        TriStripStripAppend(joined, order[at]->indices[0]);
                }
            }
            TriStripStripAppendAll(joined, order[at]);
            taken[at] = 1;
        }
        for (GeUInt32 k = 0; k < count; k++)
            TriStripStripDestroy(order[k]);
        *list = NULL;
    }
    if (taken)
        GeFree(taken);
    StartHeadsDestroy(&firstByStart);
    if (nextSameStart)
        GeFree(nextSameStart);
    if (order)
        GeFree(order);
    return joined;
}
