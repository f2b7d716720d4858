// gxsort.cpp - sorting fixed-size records by an unsigned 32-bit key: a radix
// exchange on one key bit at a time down to runs of five records, finished by
// a straight insertion pass; and a plain selection sort.
#include "pipe/p2/gxpipeimpl.h"

#include <cstring>

static GeUInt32 KeyAt(const GeUInt8 *records, GeUInt32 index, GeUInt32 recordSize, GeUInt32 keyOffset);
static void ExchangeRecords(GeUInt8 *records, GeUInt32 a, GeUInt32 b, GeUInt32 recordSize);
static BOOL SortArgumentsUsable(const void *base, GeUInt32 recordSize, GeUInt32 keyOffset,
                                GeUInt32 minKey, GeUInt32 maxKey);

// Ranges this short are left to the insertion pass.
#define gxSORTSHORTRANGE 5u

void _gx_gxRadixExchangeSort(void *base, GeUInt32 count, GeUInt32 recordSize, GeUInt32 keyOffset,
                             GeUInt32 minKey, GeUInt32 maxKey)
{
    if (!SortArgumentsUsable(base, recordSize, keyOffset, minKey, maxKey))
        return;
    GeUInt8 *records = (GeUInt8 *)base;

    if (count > gxSORTSHORTRANGE)
    {
        struct Range
        {
            GeUInt32 first, last;
            GeInt32 bit;
        };
        Range stack[33];
        GeUInt32 depth = 0;
        GeInt32 topBit = 31;
        while (!(maxKey & (1u << topBit)))
            topBit--;
        Range current = {0, count - 1, topBit};
        for (;;)
        {
            // Keys with the bit clear to the front, set to the back.
            const GeUInt32 mask = 1u << current.bit;
            GeUInt32 low = current.first;
            GeUInt32 high = current.last;
            for (;;)
            {
                while (low <= high && !(KeyAt(records, low, recordSize, keyOffset) & mask))
                    low++;
                while (high > low && (KeyAt(records, high, recordSize, keyOffset) & mask))
                    high--;
                if (low >= high)
                    break;
                ExchangeRecords(records, low, high, recordSize);
            }
            // low is the first record of the upper part.
            const GeInt32 nextBit = current.bit - 1;
            Range upper = {low, current.last, nextBit};
            Range lower = {current.first, low - 1, nextBit};
            const BOOL upperLong = nextBit >= 0 && low <= current.last &&
                                   current.last - low + 1 > gxSORTSHORTRANGE;
            const BOOL lowerLong = nextBit >= 0 && low > current.first &&
                                   low - current.first > gxSORTSHORTRANGE;
            if (upperLong)
                stack[depth++] = upper;
            if (lowerLong)
                current = lower;
            else if (depth > 0)
                current = stack[--depth];
            else
                break;
        }
    }

    if (count >= 2)
    {
        // The smallest of the first few is the overall minimum after the
        // exchanges above, and guards the front of the insertion pass.
        const GeUInt32 probe = (count - 1 < 4 ? count - 1 : 4) + 1;
        GeUInt32 smallest = 0;
        for (GeUInt32 i = 1; i < probe; i++)
        {
            if (KeyAt(records, i, recordSize, keyOffset) < KeyAt(records, smallest, recordSize, keyOffset))
                smallest = i;
        }
        if (smallest != 0)
            ExchangeRecords(records, 0, smallest, recordSize);
        for (GeUInt32 i = 1; i < count; i++)
        {
            for (GeUInt32 j = i; j > 0 && KeyAt(records, j - 1, recordSize, keyOffset) >
                                              KeyAt(records, j, recordSize, keyOffset);
                 j--)
                ExchangeRecords(records, j - 1, j, recordSize);
        }
    }
}

void _gxSelectionSort(void *base, GeUInt32 count, GeUInt32 recordSize, GeUInt32 keyOffset,
                      GeUInt32 minKey, GeUInt32 maxKey)
{
    if (!SortArgumentsUsable(base, recordSize, keyOffset, minKey, maxKey) || count < 2)
        return;
    GeUInt8 *records = (GeUInt8 *)base;
    for (GeUInt32 i = 0; i + 1 < count; i++)
    {
        GeUInt32 smallest = i;
        for (GeUInt32 j = i + 1; j < count; j++)
        {
            if (KeyAt(records, j, recordSize, keyOffset) < KeyAt(records, smallest, recordSize, keyOffset))
                smallest = j;
        }
        if (smallest != i)
            ExchangeRecords(records, i, smallest, recordSize);
    }
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeUInt32 KeyAt(const GeUInt8 *records, GeUInt32 index, GeUInt32 recordSize, GeUInt32 keyOffset)
{
    GeUInt32 key;
    memcpy(&key, records + (size_t)index * recordSize + keyOffset, sizeof(key));
    return key;
}

// Records change places word by word.
static void ExchangeRecords(GeUInt8 *records, GeUInt32 a, GeUInt32 b, GeUInt32 recordSize)
{
    GeUInt8 *first = records + (size_t)a * recordSize;
    GeUInt8 *second = records + (size_t)b * recordSize;
    for (GeUInt32 offset = 0; offset < recordSize; offset += 4)
    {
        GeUInt32 word;
        memcpy(&word, first + offset, 4);
        memcpy(first + offset, second + offset, 4);
        memcpy(second + offset, &word, 4);
    }
}

static BOOL SortArgumentsUsable(const void *base, GeUInt32 recordSize, GeUInt32 keyOffset,
                                GeUInt32 minKey, GeUInt32 maxKey)
{
    return base && recordSize % 4 == 0 && keyOffset + 4 <= recordSize && minKey < maxKey;
}
