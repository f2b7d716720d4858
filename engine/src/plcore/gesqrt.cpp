// gesqrt.cpp - the square-root and inverse-square-root tables of the vector
// module and the lookups through them. Each table holds, for 11 mantissa bits and
// the lowest exponent bit, the root's mantissa with an exponent bias already
// taken out; a lookup only adds the halved exponent back, so a root costs a few
// integer operations on the float's bits and no square-root instruction.
#include "plcore/gesqrt.h"

#include <cmath>
#include <cstring>

#include "plcore/gevector.h"

// Allocation hint of the tables: lives as long as the vector module.
#define SQRTTABLEHINT (geMEMHINTENGINE | geID_VECTORMODULE)

// Walking the mantissa in steps of 2^-11 of an octave.
#define SQRTTABLESTEP 0x1000
#define SQRTTABLEHALF 2048

static GeUInt32 *SqrtTableCreate(void);
static GeUInt32 *InvSqrtTableCreate(void);
static GeUInt32 *TableAllocate(void);
static GeUInt32 RealBits(GeReal value);
static GeReal RealFromBits(GeUInt32 bits);

GeReal _geSqrt(GeReal num)
{
    GEASSERT(vectorModule.numInstances);
    GEASSERT(num >= ((GeReal)0));
    if (!vectorModule.numInstances)
    {
        // No tables without an open module: answer with the processor's root.
        return std::sqrt(num);
    }

    const GeUInt32 bits = RealBits(num);
    if (bits == 0)
    {
        return num;
    }
    const GeUInt32 rounded = bits + 2048;
    const GeUInt32 index = (rounded >> 12) & 0xFFF;
    return RealFromBits(GEVECTORGLOBAL(sqrtTable)[index] + ((rounded >> 1) & 0x3FC00000));
}

GeReal _geInvSqrt(GeReal num)
{
    GEASSERT(vectorModule.numInstances);
    GEASSERT(num >= ((GeReal)0));
    if (!vectorModule.numInstances)
    {
        return (num == (GeReal)0) ? num : (GeReal)1 / std::sqrt(num);
    }

    const GeUInt32 bits = RealBits(num);
    if (bits == 0)
    {
        return num;
    }
    const GeUInt32 rounded = bits + 2048;
    const GeUInt32 index = (rounded >> 12) & 0xFFF;
    return RealFromBits(GEVECTORGLOBAL(invSqrtTable)[index] + ((~rounded >> 1) & 0x3FC00000));
}

BOOL _geSqrtTablesCreate(void)
{
    GEVECTORGLOBAL(sqrtTable) = SqrtTableCreate();
    if (GEVECTORGLOBAL(sqrtTable) == NULL)
    {
        return FALSE;
    }
    GEVECTORGLOBAL(invSqrtTable) = InvSqrtTableCreate();
    return GEVECTORGLOBAL(invSqrtTable) != NULL;
}

void _geSqrtTablesDestroy(void)
{
    if (GEVECTORGLOBAL(invSqrtTable) != NULL)
    {
        GeFree(GEVECTORGLOBAL(invSqrtTable));
        GEVECTORGLOBAL(invSqrtTable) = NULL;
    }
    if (GEVECTORGLOBAL(sqrtTable) != NULL)
    {
        GeFree(GEVECTORGLOBAL(sqrtTable));
        GEVECTORGLOBAL(sqrtTable) = NULL;
    }
}

static GeUInt32 *SqrtTableCreate(void)
{
    GeUInt32 *table = TableAllocate();
    if (table == NULL)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)(GESQRTTABLEENTRIES * sizeof(GeUInt32)));
        return NULL;
    }

    // Odd biased exponents: mantissas of [1, 2) fill the upper half.
    GeUInt32 bits = 0x3F800000;
    for (GeInt32 i = 0; i < SQRTTABLEHALF; i++, bits += SQRTTABLESTEP)
    {
        table[SQRTTABLEHALF + i] = RealBits(std::sqrt(RealFromBits(bits))) - 0x1FC00000;
    }
    // Even biased exponents: mantissas of [2, 4) fill the lower half.
    bits = 0x40000000;
    for (GeInt32 i = 0; i < SQRTTABLEHALF; i++, bits += SQRTTABLESTEP)
    {
        table[i] = RealBits(std::sqrt(RealFromBits(bits))) - 0x20000000;
    }
    return table;
}

static GeUInt32 *InvSqrtTableCreate(void)
{
    GeUInt32 *table = TableAllocate();
    if (table == NULL)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)(GESQRTTABLEENTRIES * sizeof(GeUInt32)));
        return NULL;
    }

    GeUInt32 bits = 0x3F800000;
    for (GeInt32 i = 0; i < SQRTTABLEHALF; i++, bits += SQRTTABLESTEP)
    {
        const GeReal root = std::sqrt(RealFromBits(bits));
        table[SQRTTABLEHALF + i] = RealBits((GeReal)1 / root) - 0x20000000;
    }
    bits = 0x40000000;
    for (GeInt32 i = 0; i < SQRTTABLEHALF; i++, bits += SQRTTABLESTEP)
    {
        const GeReal root = std::sqrt(RealFromBits(bits));
        table[i] = RealBits((GeReal)1 / root) - 0x1FC00000;
    }
    return table;
}

static GeUInt32 *TableAllocate(void)
{
    return (GeUInt32 *)GeMalloc(GESQRTTABLEENTRIES * sizeof(GeUInt32), SQRTTABLEHINT);
}

static GeUInt32 RealBits(GeReal value)
{
    GeUInt32 bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

static GeReal RealFromBits(GeUInt32 bits)
{
    GeReal value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}
