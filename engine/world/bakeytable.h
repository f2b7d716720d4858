// bakeytable.h - a table from 64-bit keys to 64-bit values, made once for
// the most keys it will hold, for the world layer's lookups whose cost must
// follow what a mesh holds, not how large its numbers are: the edges a
// stripper pairs, the strips a join chains, the passes a list reorder gives
// each vertex, the materials a sector uses. Open addressing with linear
// probing. It has twice as many slots as the keys it was made for and
// refuses a key past those, so that it is never more than half full and
// every probe ends at a free slot.
//
//   GpKeyTable table;
//   if (_gpKeyTableCreate(&table, 3 * numTriangles, hint)) {
//       GeUInt64 *value = _gpKeyTableFindOrAdd(&table, key);  // 0 when added
//       if (value) *value += 1;
//       _gpKeyTableDestroy(&table);
//   }
#ifndef BAKEYTABLE_H
#define BAKEYTABLE_H

#include "geengine.h"

struct GpKeyTable
{
    GeUInt64 *keys;   // key + 1; 0 marks a free slot
    GeUInt64 *values;
    size_t mask;      // slots - 1, a power of two less one
    size_t numKeys;
    size_t maxKeys;   // the keys it was made for
};

// Room for maxKeys keys; FALSE (nothing allocated) when memory runs out.
BOOL _gpKeyTableCreate(GpKeyTable *table, size_t maxKeys, GeUInt32 hint);
void _gpKeyTableDestroy(GpKeyTable *table);
// The key's value, NULL when absent. Keys are below 2^64 - 1.
GeUInt64 *_gpKeyTableFind(const GpKeyTable *table, GeUInt64 key);
// The key's value, the key added with the value 0 when absent; NULL when it
// is absent and the table already holds the keys it was made for.
GeUInt64 *_gpKeyTableFindOrAdd(GpKeyTable *table, GeUInt64 key);

#endif
