// bameshoppass.cpp - the list reorder's passes found from the passes each
// vertex already has, for the triangles that scanning leaves (see
// bameshoplist.cpp). A triangle's pass is the first that none of its
// vertices has among the triangles before it, so each triangle's pass is
// found in turn, then the triangles are laid out pass by pass, each pass in
// the triangles' order. A vertex keeps its passes as bit words: the number
// of leading words that are full, the first word that is not, and any later
// words in a key table. A triangle's search starts past the full words of
// its vertices, so a triangle on a vertex shared by many (the hub of a fan)
// costs no more than any other: the work follows the triangles, not the
// square of the triangles on one vertex.
#include "world/bameshop.h"

#include <cstring>

#include "world/bakeytable.h"
#include "world/baworldplugin.h"

#define gpMESHOPPASSHINT (geMEMHINTTEMPORARY | gpID_MESHMODULE)

#define gpALLPASSES (~(GeUInt64)0)

// The passes of one vertex of the mesh.
struct VertexPasses
{
    GeUInt32 fullWords;  // words 0 .. fullWords - 1 hold 64 passes each
    GeUInt64 firstOpen;  // the passes of word fullWords
};

// A mesh's vertices and their passes beyond firstOpen.
struct PassTable
{
    // When the mesh's indices span no more values than it has corners, a
    // vertex's passes are at its index less the smallest; otherwise
    // vertices are numbered as met, through the table.
    GeUInt16 firstIndex;
    GpKeyTable numbers;  // vertex index -> 1 + its number; NULL keys: unused
    VertexPasses *vertices;
    GeUInt32 numVertices;
    // number << 32 | word -> the passes of that word; made when a vertex
    // first has a pass beyond its first open word, which most meshes never
    // need.
    GpKeyTable laterWords;
    size_t mostLaterWords;
    BOOL failed;  // memory ran out, or a table refused a key
};

static VertexPasses *VertexOf(PassTable *table, GeUInt16 vertex);
static GeUInt64 LaterWord(const PassTable *table, const VertexPasses *vertex, GeUInt32 word);
static GeUInt64 PassesInWord(const PassTable *table, const VertexPasses *vertex, GeUInt32 word);
static GeUInt32 FirstFreePass(const PassTable *table, VertexPasses *const *corners);
static void TakePass(PassTable *table, VertexPasses *const *corners, GeUInt32 pass);

BOOL _gpTriListReorderByPassWords(const GeUInt16 *in, GeUInt32 numTriangles, GeUInt16 *out)
{
    GeUInt16 minIndex = 0xFFFF, maxIndex = 0;
    for (GeUInt32 i = 0; i < 3 * numTriangles; i++)
    {
        minIndex = in[i] < minIndex ? in[i] : minIndex;
        maxIndex = in[i] > maxIndex ? in[i] : maxIndex;
    }
    // No more vertices than corners; a later word is made by a corner's
    // pass at most.
    size_t corners = 3 * (size_t)numTriangles;
    size_t span = (size_t)maxIndex - minIndex + 1;
    BOOL direct = span <= corners;
    // Per triangle its pass; then per pass where its triangles go.
    GeUInt32 *passOf = (GeUInt32 *)GeMalloc(sizeof(GeUInt32) * (2 * (size_t)numTriangles + 1),
                                            gpMESHOPPASSHINT);
    PassTable table;
    memset(&table, 0, sizeof(table));
    table.firstIndex = minIndex;
    table.mostLaterWords = corners;
    size_t numSlots = direct ? span : corners;
    table.vertices = (VertexPasses *)GeMalloc(sizeof(VertexPasses) * numSlots, gpMESHOPPASSHINT);
    if (direct && table.vertices)
        memset(table.vertices, 0, sizeof(VertexPasses) * numSlots);
    BOOL numbersMade = direct || _gpKeyTableCreate(&table.numbers, corners, gpMESHOPPASSHINT);
    BOOL ok = passOf && table.vertices && numbersMade;
    GeUInt32 numPasses = 0;
    for (GeUInt32 t = 0; ok && t < numTriangles; t++)
    {
        VertexPasses *triangle[3];
        for (int k = 0; k < 3 && ok; k++)
            ok = (triangle[k] = VertexOf(&table, in[3 * t + k])) != NULL;
        if (!ok)
            break;
        passOf[t] = FirstFreePass(&table, triangle);
        TakePass(&table, triangle, passOf[t]);
        numPasses = passOf[t] + 1 > numPasses ? passOf[t] + 1 : numPasses;
        ok = !table.failed;
    }
    _gpKeyTableDestroy(&table.laterWords);
    _gpKeyTableDestroy(&table.numbers);
    if (table.vertices)
        GeFree(table.vertices);
    if (ok)
    {
        // There are no more passes than triangles.
        GeUInt32 *next = passOf + numTriangles;
        memset(next, 0, sizeof(GeUInt32) * ((size_t)numPasses + 1));
        for (GeUInt32 t = 0; t < numTriangles; t++)
            next[passOf[t] + 1]++;
        for (GeUInt32 p = 1; p <= numPasses; p++)
            next[p] += next[p - 1];
        for (GeUInt32 t = 0; t < numTriangles; t++)
            memcpy(&out[3 * (size_t)next[passOf[t]]++], &in[3 * t], 3 * sizeof(GeUInt16));
    }
    if (passOf)
        GeFree(passOf);
    return ok;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The vertex's passes, none when first met; NULL when the table refuses
// it (it is made for every corner, so it never does).
static VertexPasses *VertexOf(PassTable *table, GeUInt16 vertex)
{
    if (!table->numbers.keys)
        return &table->vertices[vertex - table->firstIndex];
    GeUInt64 *number = _gpKeyTableFindOrAdd(&table->numbers, vertex);
    if (!number)
        return NULL;
    if (!*number)
    {
        table->vertices[table->numVertices] = {0, 0};
        *number = ++table->numVertices;
    }
    return &table->vertices[*number - 1];
}

// The passes of a word after the vertex's first open one.
static GeUInt64 LaterWord(const PassTable *table, const VertexPasses *vertex, GeUInt32 word)
{
    if (!table->laterWords.keys)
        return 0;
    GeUInt64 number = (GeUInt64)(vertex - table->vertices);
    const GeUInt64 *passes = _gpKeyTableFind(&table->laterWords, number << 32 | word);
    return passes ? *passes : 0;
}

static GeUInt64 PassesInWord(const PassTable *table, const VertexPasses *vertex, GeUInt32 word)
{
    if (word < vertex->fullWords)
        return gpALLPASSES;
    if (word == vertex->fullWords)
        return vertex->firstOpen;
    return LaterWord(table, vertex, word);
}

// The first pass that none of the triangle's vertices has, searched from
// the first word that is not full for any of them.
static GeUInt32 FirstFreePass(const PassTable *table, VertexPasses *const *corners)
{
    GeUInt32 word = 0;
    for (int k = 0; k < 3; k++)
        word = corners[k]->fullWords > word ? corners[k]->fullWords : word;
    for (;; word++)
    {
        _gpMeshOpSteps++;
        GeUInt64 taken = 0;
        for (int k = 0; k < 3; k++)
            taken |= PassesInWord(table, corners[k], word);
        if (taken != gpALLPASSES)
            return 64 * word + (GeUInt32)__builtin_ctzll(~taken);
    }
}

// Gives the pass to the triangle's vertices; a vertex whose first open word
// fills moves on to the next word that is not full.
static void TakePass(PassTable *table, VertexPasses *const *corners, GeUInt32 pass)
{
    GeUInt32 word = pass / 64;
    GeUInt64 bit = (GeUInt64)1 << (pass % 64);
    for (int k = 0; k < 3; k++)
    {
        VertexPasses *vertex = corners[k];
        // A vertex met twice in the triangle may have filled the word.
        if (word < vertex->fullWords)
            continue;
        if (word > vertex->fullWords)
        {
            if (!table->laterWords.keys &&
                !_gpKeyTableCreate(&table->laterWords, table->mostLaterWords, gpMESHOPPASSHINT))
            {
                table->failed = TRUE;
                return;
            }
            GeUInt64 number = (GeUInt64)(vertex - table->vertices);
            GeUInt64 *passes = _gpKeyTableFindOrAdd(&table->laterWords, number << 32 | word);
            if (!passes)
            {
                table->failed = TRUE;
                return;
            }
            *passes |= bit;
            continue;
        }
        vertex->firstOpen |= bit;
        while (vertex->firstOpen == gpALLPASSES)
        {
            _gpMeshOpSteps++;
            vertex->fullWords++;
            vertex->firstOpen = LaterWord(table, vertex, vertex->fullWords);
        }
    }
}
