// bakeytable.cpp - the mesh optimiser's key table.
#include "world/bakeytable.h"

#include <cstring>

// The slot a key's probe starts at: the high bits of a multiplicative hash,
// so that keys differing in any bit spread.
static size_t HomeSlot(const GpKeyTable *table, GeUInt64 key)
{
    return (size_t)((key * 0x9E3779B97F4A7C15ull) >> 32) & table->mask;
}

BOOL _gpKeyTableCreate(GpKeyTable *table, size_t maxKeys, GeUInt32 hint)
{
    memset(table, 0, sizeof(*table));
    size_t slots = 16;
    while (slots < 2 * maxKeys)
    {
        if (slots > ((size_t)1 << 40))
            return FALSE;
        slots *= 2;
    }
    table->keys = (GeUInt64 *)GeMalloc(slots * 2 * sizeof(GeUInt64), hint);
    if (!table->keys)
        return FALSE;
    // A value is set when its key is added.
    memset(table->keys, 0, slots * sizeof(GeUInt64));
    table->values = table->keys + slots;
    table->mask = slots - 1;
    table->maxKeys = maxKeys;
    return TRUE;
}

void _gpKeyTableDestroy(GpKeyTable *table)
{
    if (table->keys)
        GeFree(table->keys);
    memset(table, 0, sizeof(*table));
}

GeUInt64 *_gpKeyTableFind(const GpKeyTable *table, GeUInt64 key)
{
    for (size_t slot = HomeSlot(table, key);; slot = (slot + 1) & table->mask)
    {
        if (table->keys[slot] == key + 1)
            return &table->values[slot];
        if (!table->keys[slot])
            return NULL;
    }
}

GeUInt64 *_gpKeyTableFindOrAdd(GpKeyTable *table, GeUInt64 key)
{
    for (size_t slot = HomeSlot(table, key);; slot = (slot + 1) & table->mask)
    {
        if (table->keys[slot] == key + 1)
            return &table->values[slot];
        if (!table->keys[slot])
        {
            // Past the keys it was made for it could fill up, and a probe
            // in a full table would never end.
            if (table->numKeys == table->maxKeys)
                return NULL;
            table->numKeys++;
            table->keys[slot] = key + 1;
            table->values[slot] = 0;
            return &table->values[slot];
        }
    }
}
