// ptankimpl.h - what the particle tank's files share: the generic instance
// functions and callbacks (ptankgen.cpp) and the Direct3D 9 callbacks and
// module (d3d9/ptankd3d9.cpp).
#ifndef PTANKIMPL_H
#define PTANKIMPL_H

#include "plugin/ptank/gpptank.h"

// Generic instancing.
BOOL _gpPTankGENInstance(GpAtomic *atomic, GpPTankPublicData *data, GeInt32 actPCount,
                         GeUInt32 instFlags);
// Takes only the atomic, while the other generic instance functions also take the public data, the
// active particle count and the instance flags.
void _gpPTankGENInstanceSelectCB(GpAtomic *atomic);
// Setup and Ending take the same four arguments as _gpPTankGENInstance, with the instance state
// first, so each can be passed exactly what the instance call received.
void gpPTankGENInsSetup(GpPTankInstanceState *state, GpAtomic *atomic, GpPTankPublicData *data,
                        GeInt32 actPCount, GeUInt32 instFlags);
void gpPTankGENInsEnding(GpPTankInstanceState *state, GpAtomic *atomic, GpPTankPublicData *data,
                         GeInt32 actPCount, GeUInt32 instFlags);
// Takes both the active and the maximum particle count, which the instance and create functions
// otherwise take separately.
void _gpPTankGENKill(GpAtomic *atomic, GeInt32 actPCount, GeInt32 maxPCount);
// The generic create has the same parameters as gpPTankD3D9Create below: the atomic, its public
// data, the maximum particle count and two flag words, one for the data and one for the platform.
BOOL _gpPTankGenCreate(GpAtomic *atomic, GpPTankPublicData *data, GeInt32 maxPCount,
                       GeUInt32 dataFlags, GeUInt32 platFlags);
// Has the same parameters as gpPTankD3D9RenderCallBack and, like the instance functions, takes the
// active particle count rather than the maximum.
BOOL _gpPTankGENRenderCallBack(GpAtomic *atomic, GpPTankPublicData *data, GeInt32 actPCount);
// The camera-facing axes of the quads, from the current camera and the
// tank's constant matrix or rotation.
void _gpPTankGENBillboardAxes(const GpPTankPublicData *data, GeV3d *right, GeV3d *up);

// The writers.
void gpPTankGENInsPosNCCSNR(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
// All ten position writers share one signature: the lock structure written into, two unnamed
// vector pointers, a count and the public data.
void gpPTankGENInsPosCCCSNR(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
void gpPTankGENInsPosNCCSPR(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
void gpPTankGENInsPosCCCSPR(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
void gpPTankGENInsPosNCPSNR(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
void gpPTankGENInsPosCCPSNR(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
void gpPTankGENInsPosNCPSPR(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
void gpPTankGENInsPosCCPSPR(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
void gpPTankGENInsPosNCPM(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
void gpPTankGENInsPosCCPM(GpPTankLockStruct *, const GeV3d *, const GeV3d *, GeInt32, GpPTankPublicData *);
// The UV, colour and normal writers take no vectors, only the destination lock structure, the
// particle count and the public data.
void gpPTankGENInsUV2(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);
void gpPTankGENInsUV4(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);
void gpPTankGENInsUV2C(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);
void gpPTankGENInsUV4C(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);
void gpPTankGENInsColorPP(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);
void gpPTankGENInsColorPV(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);
void gpPTankGENInsColorPVC(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);
void gpPTankGENInsColorPPC(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);
void gpPTankGENInsNormals(GpPTankLockStruct *dst, GeInt32 pCount, GpPTankPublicData *data);

// Direct3D 9.
void *PTankOpen(void *instance, GeInt32 offset, GeInt32 size);
// PTankClose has the same signature as PTankOpen, the engine instance, an offset and a size,
// matching the open and close callbacks that GeEngineRegisterPlugin takes in gprandom.cpp.
void *PTankClose(void *instance, GeInt32 offset, GeInt32 size);
BOOL gpPTankD3D9Create(GpAtomic *atomic, GpPTankPublicData *data, GeInt32 maxPCount,
                       GeUInt32 dataFlags, GeUInt32 platFlags);
BOOL gpPTankD3D9RenderCallBack(GpAtomic *atomic, GpPTankPublicData *data, GeInt32 actPCount);

#endif
