// gevector.h - the engine's vector module: 2D and 3D vectors of GeReal, their
// arithmetic, the table-driven square root and inverse square root that every
// length and normalisation goes through, and the four replaceable routines that
// transform points and directions by a matrix.
#ifndef GEVECTOR_H
#define GEVECTOR_H

#include "plcore/getypes.h"
#include "geengine.h"

struct GeMatrix;

struct GeV2d
{
    GeReal x;
    GeReal y;
};

struct GeV3d
{
    GeReal x;
    GeReal y;
    GeReal z;
};

// Transform routines of the four slots. Arrays are packed GeV3d (12-byte stride);
// the array forms require numPoints >= 1 of the routines a processor supplies.
typedef void (*GeV3dTransformFn)(GeV3d *out, const GeV3d *in, const GeMatrix *matrix);
typedef void (*GeV3dTransformArrayFn)(GeV3d *out, const GeV3d *in, GeInt32 numPoints,
                                      const GeMatrix *matrix);

// Number of entries of each square-root table: 11 mantissa bits and the lowest
// exponent bit.
#define GESQRTTABLEENTRIES 4096

// The module's block inside the engine instance.
struct GeVectorGlobals
{
    GeUInt32 *sqrtTable;
    GeUInt32 *invSqrtTable;
    GeV3dTransformFn multPoint;
    GeV3dTransformArrayFn multPoints;
    GeV3dTransformFn multVector;
    GeV3dTransformArrayFn multVectors;
};

extern GeModuleInfo vectorModule;

#define GEVECTORGLOBAL(var) (GEMODULEGLOBALS(GeVectorGlobals, vectorModule)->var)

GeV2d *GeV2dAssign(GeV2d *target, const GeV2d *source);
GeV2d *GeV2dAdd(GeV2d *out, const GeV2d *ina, const GeV2d *inb);
GeV2d *GeV2dSub(GeV2d *out, const GeV2d *ina, const GeV2d *inb);
GeV2d *GeV2dScale(GeV2d *out, const GeV2d *in, GeReal scalar);
GeReal GeV2dDotProduct(const GeV2d *ina, const GeV2d *inb);
GeV2d *GeV2dPerp(GeV2d *out, const GeV2d *in);
GeReal GeV2dLength(const GeV2d *in);
GeReal GeV2dNormalize(GeV2d *out, const GeV2d *in);
void GeV2dLineNormal(GeV2d *out, const GeV2d *ina, const GeV2d *inb);

GeV3d *GeV3dAssign(GeV3d *target, const GeV3d *source);
GeV3d *GeV3dAdd(GeV3d *out, const GeV3d *ina, const GeV3d *inb);
GeV3d *GeV3dSub(GeV3d *out, const GeV3d *ina, const GeV3d *inb);
GeV3d *GeV3dScale(GeV3d *out, const GeV3d *in, GeReal scalar);
GeV3d *GeV3dIncrementScaled(GeV3d *out, const GeV3d *in, GeReal scalar);
GeV3d *GeV3dNegate(GeV3d *out, const GeV3d *in);
GeReal GeV3dDotProduct(const GeV3d *ina, const GeV3d *inb);
GeV3d *GeV3dCrossProduct(GeV3d *out, const GeV3d *ina, const GeV3d *inb);
GeReal GeV3dLength(const GeV3d *in);
GeReal GeV3dNormalize(GeV3d *out, const GeV3d *in);
GeReal _geV3dNormalize(GeV3d *out, const GeV3d *in);

// Table roots of a non-negative real: the input's mantissa is rounded to 11 bits,
// no refinement follows. Zero gives zero from both.
GeReal _geSqrt(GeReal num);
GeReal _geInvSqrt(GeReal num);

GeV3d *GeV3dTransformPoint(GeV3d *pointOut, const GeV3d *pointIn, const GeMatrix *matrix);
GeV3d *GeV3dTransformPoints(GeV3d *pointsOut, const GeV3d *pointsIn, GeInt32 numPoints,
                            const GeMatrix *matrix);
GeV3d *GeV3dTransformVector(GeV3d *vectorOut, const GeV3d *vectorIn, const GeMatrix *matrix);
GeV3d *GeV3dTransformVectors(GeV3d *vectorsOut, const GeV3d *vectorsIn, GeInt32 numPoints,
                             const GeMatrix *matrix);

// Installs the transform routines; a NULL argument installs the portable routine
// of that slot.
BOOL _geVectorSetMultFn(GeV3dTransformFn multPoint, GeV3dTransformArrayFn multPoints,
                        GeV3dTransformFn multVector, GeV3dTransformArrayFn multVectors);

// Module open and close, called as engine plugin constructor and destructor.
void *_geVectorOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geVectorClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
