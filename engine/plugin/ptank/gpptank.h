// gpptank.h - particle tanks: atomics that carry up to a fixed number of
// particles (positions and the fields chosen at creation) plus constants
// shared by all of them, drawn as camera-facing quads or point sprites.
//
//   GpPTankPluginAttach();                                  // before GeEngineOpen
//   ...
//   GpAtomic *tank = GpPTankAtomicCreate(500, gpPTANKDFLAGPOSITION | gpPTANKDFLAGCOLOR, 0);
//   GpPTankLockStruct lock;
//   GpPTankAtomicLock(tank, &lock, gpPTANKDFLAGPOSITION, gpPTANKLFLAGWRITE);
//   ... write lock.data, advancing by lock.stride ...
//   GpPTankAtomicUnlock(tank);
//   GpPTankAtomicSetActiveParticlesCount(tank, 200);
//   GpAtomicRender(tank);
#ifndef GPPTANK_H
#define GPPTANK_H

#include "plcore/gecolor.h"
#include "plcore/gematrix.h"
#include "world/baatomic.h"
#include "world/bamateri.h"

#define gpPTANKPLUGINID 0x12F

// Per-particle fields.
#define gpPTANKDFLAGPOSITION 0x1u
// Each per-particle flag selects one entry of GpPTankPublicData::field. The D3D9 creation tests
// them to choose normals, colours and sprite sizes.
#define gpPTANKDFLAGCOLOR 0x2u
// With sprites, each particle's SIZE value becomes its own point size. It is accepted only where
// vertices may carry a point size.
#define gpPTANKDFLAGSIZE 0x4u
#define gpPTANKDFLAGMATRIX 0x8u
// NORMAL turns on lighting in the D3D9 geometry flags.
#define gpPTANKDFLAGNORMAL 0x10u
#define gpPTANKDFLAG2DROTATE 0x20u
#define gpPTANKDFLAGROTATE gpPTANKDFLAG2DROTATE
// VTXCOLOR, like its constant form, gives vertices a colour and keeps smooth shading when unlit.
#define gpPTANKDFLAGVTXCOLOR 0x40u
#define gpPTANKDFLAGVTX2TEXCOORDS 0x80u
#define gpPTANKDFLAGVTX4TEXCOORDS 0x100u
// Constants and layout.
#define gpPTANKDFLAGCNSMATRIX 0x8000u
#define gpPTANKDFLAGCNS2DROTATE 0x20000u
#define gpPTANKDFLAGCNSVTXCOLOR 0x40000u
#define gpPTANKDFLAGCNSVTX2TEXCOORDS 0x80000u
#define gpPTANKDFLAGCNSVTX4TEXCOORDS 0x100000u
#define gpPTANKDFLAGCNSCENTER 0x1000000u
// FIELDARRAYS and RECORDS choose the memory layout: one array per field, or one record per
// particle holding all its fields.
#define gpPTANKDFLAGFIELDARRAYS 0x10000000u
#define gpPTANKDFLAGRECORDS 0x20000000u

// Lock flags; a written lock tells the next instancing which field changed.
#define gpPTANKLFLAGREAD 0x20000000u
#define gpPTANKLFLAGWRITE 0x40000000u

// Instance-change bits besides the fields' data flags.
#define gpPTANKIFLAGCNSCOLOR 0x2000u
// Each change bit shares its value with the matching constant data flag, for example CNSMATRIX is
// 0x8000 in both sets.
#define gpPTANKIFLAGCNSSIZE 0x4000u
#define gpPTANKIFLAGCNSMATRIX 0x8000u
#define gpPTANKIFLAGCNS2DROTATE 0x20000u
#define gpPTANKIFLAGCNSVTXCOLOR 0x40000u
#define gpPTANKIFLAGCNSVTX2TEXCOORDS 0x80000u
#define gpPTANKIFLAGCNSVTX4TEXCOORDS 0x100000u
#define gpPTANKIFLAGACTNUMCHG 0x800000u
#define gpPTANKIFLAGCNSCENTER 0x1000000u
#define gpPTANKIFLAGALPHABLENDING 0x10000000u

// Platform flags: ask for point sprites.
#define gpPTANKPFLAGPOINTSPRITE 0x1u

// A view of one field: data points at particle 0's value, and particle i's value lies i·stride
// bytes further on. The D3D9 setup also points these into locked vertices.
struct GpPTankLockStruct
{
    GeUInt8 *data; // the first particle's field; NULL: absent
    // Bytes between the values of consecutive particles.
    GeInt32 stride;
};

struct GpPTankFormatDescriptor
{
    GeInt32 numClusters; // fields present
    GeInt32 stride;      // record size, 0 for the field-array layout
    GeUInt32 dataFlags;
};

// The fields in their layout order.
enum GpPTankField
{
    // Indexes GpPTankPublicData::field; gpPTANKFIELDCOUNT sizes that array.
    gpPTANKFIELDPOSITION,
    gpPTANKFIELDMATRIX,
    gpPTANKFIELDNORMAL,
    gpPTANKFIELDSIZE,
    gpPTANKFIELDCOLOR,
    gpPTANKFIELDVTXCOLOR,
    gpPTANKFIELD2DROTATE,
    gpPTANKFIELDVTX2TEXCOORDS,
    gpPTANKFIELDVTX4TEXCOORDS,
    gpPTANKFIELDCOUNT
};

struct GpPTankPublicData
{
    // Per-particle views of the fields, read by the sprite writers at particle i via i·stride.
    GpPTankLockStruct field[gpPTANKFIELDCOUNT];
    GpPTankFormatDescriptor format;
    // Blend factors swapped in at render time only while vertexAlphaBlend is set.
    GeInt32 srcBlend;
    GeInt32 dstBlend;
    BOOL vertexAlphaBlend;
    // Added to sprite positions when the tank uses the constant centre.
    GeV2d cCenter;
    // With sprites, x is the point size passed to the device.
    GeV2d cSize;
    GeReal cRotate;
    // Starts as opaque black. It is used as the texture factor when the tank is unlit and has no
    // vertex colours.
    GeRGBA cColor;
    GeRGBA cVtxColor[4];
    GeV2d cUV[4];
    GeMatrix cMatrix;
};

struct GpPTankInstanceState
{
    // Which destinations the setup callback wants written during this instancing.
    BOOL positions, texCoords, colors, normals;
    // Destinations inside the locked vertices, advancing one vertex stride per vertex.
    GpPTankLockStruct dstPositions, dstTexCoords, dstColors, dstNormals;
    // Billboard axes handed to the position writer.
    GeV3d right, up;
};

typedef void *(*GpPTankAllocCallBack)(GpPTankPublicData *data, GeInt32 maxPCount,
                                      GeUInt32 dataFlags, GeUInt32 platFlags);
typedef BOOL (*GpPTankCreateCallBack)(GpAtomic *atomic, GpPTankPublicData *data,
                                      GeInt32 maxPCount, GeUInt32 dataFlags, GeUInt32 platFlags);
typedef BOOL (*GpPTankInstanceCallBack)(GpAtomic *atomic, GpPTankPublicData *data,
                                        GeInt32 actPCount, GeUInt32 instFlags);
typedef BOOL (*GpPTankRenderCallBack)(GpAtomic *atomic, GpPTankPublicData *data,
                                      GeInt32 actPCount);

// Platform hooks run at allocation, creation, instancing and render.
struct GpPTankCallBacks
{
    GpPTankAllocCallBack alloc;
    GpPTankCreateCallBack create;
    GpPTankInstanceCallBack instance;
    GpPTankRenderCallBack render;
};

// In the D3D9 module, setup locks the vertices the writers fill, and the ending callback, of the
// same type, unlocks them.
typedef void (*GpPTankInsSetupCallBack)(GpPTankInstanceState *state, GpAtomic *atomic,
                                        GpPTankPublicData *data, GeInt32 actPCount,
                                        GeUInt32 instFlags);
// right and up span the quad corners; the sprite writers ignore them.
typedef void (*GpPTankInsPosCallBack)(GpPTankLockStruct *dst, const GeV3d *right,
                                      const GeV3d *up, GeInt32 pCount, GpPTankPublicData *data);
typedef void (*GpPTankInsCallBack)(GpPTankLockStruct *dst, GeInt32 pCount,
                                   GpPTankPublicData *data);

struct GpPTankData
{
    // maxPCount fixes the capacity at creation; actPCount is how many particles a render draws.
    GeInt32 maxPCount;
    GeInt32 actPCount;
    void *rawdata;
    GpAtomicCallBackRender renderCallBack; // the atomic's own, before the tank's
    GpPTankCallBacks hook;
    // Instancing chain: setup, then the position, UV, colour and normal writers, then ending. A
    // NULL writer is skipped by the D3D9 choices.
    GpPTankInsSetupCallBack insSetupCB;
    GpPTankInsPosCallBack insPosCB;
    GpPTankInsCallBack insUVCB;
    GpPTankInsCallBack insColorsCB;
    GpPTankInsCallBack insNormalsCB;
    GpPTankInsSetupCallBack insEndingCB;
    GeUInt32 lockFlags;
    GeUInt32 instFlags;
    GeUInt32 platFlags;
    GpPTankPublicData publicData;
};

BOOL GpPTankPluginAttach(void);

// In the D3D9 module, maxParticleNum also sizes the shared quad index buffer at six indices per
// particle.
GpAtomic *GpPTankAtomicCreate(GeInt32 maxParticleNum, GeUInt32 dataFlags, GeUInt32 platFlags);
GpAtomic *_gpPTankAtomicCreateCustom(GeInt32 maxParticleNum, GeUInt32 dataFlags,
                                     GeUInt32 platFlags, const GpPTankCallBacks *callbacks);
void GpPTankAtomicDestroy(GpAtomic *atomic);
BOOL GpAtomicIsPTank(const GpAtomic *atomic);
// The tank's data; NULL for an ordinary atomic.
GpPTankData *_gpPTankGetData(const GpAtomic *atomic);

const GpPTankFormatDescriptor *GpPTankAtomicGetDataFormat(const GpAtomic *atomic);
GeInt32 GpPTankAtomicGetActiveParticlesCount(const GpAtomic *atomic);
GeInt32 GpPTankAtomicGetMaximumParticlesCount(const GpAtomic *atomic);
// Clamped to 0 .. the maximum.
void GpPTankAtomicSetActiveParticlesCount(GpAtomic *atomic, GeInt32 count);

void GpPTankAtomicSetTexture(GpAtomic *atomic, GeTexture *texture);
GeTexture *GpPTankAtomicGetTexture(const GpAtomic *atomic);
GpMaterial *GpPTankAtomicGetMaterial(const GpAtomic *atomic);
GpAtomic *GpPTankAtomicSetMaterial(GpAtomic *atomic, GpMaterial *material);
void GpPTankAtomicSetBlendModes(GpAtomic *atomic, GeInt32 srcBlendMode, GeInt32 dstBlendMode);
void GpPTankAtomicGetBlendModes(const GpAtomic *atomic, GeInt32 *srcBlendMode,
                                GeInt32 *dstBlendMode);
void GpPTankAtomicSetVertexAlpha(GpAtomic *atomic, BOOL vertexAlpha);
BOOL GpPTankAtomicGetVertexAlpha(const GpAtomic *atomic);

void GpPTankAtomicSetConstantCenter(GpAtomic *atomic, const GeV2d *center);
const GeV2d *GpPTankAtomicGetConstantCenter(const GpAtomic *atomic);
void GpPTankAtomicSetConstantSize(GpAtomic *atomic, const GeV2d *size);
const GeV2d *GpPTankAtomicGetConstantSize(const GpAtomic *atomic);
void GpPTankAtomicSetConstantRotate(GpAtomic *atomic, GeReal rotate);
GeReal GpPTankAtomicGetConstantRotate(const GpAtomic *atomic);
void GpPTankAtomicSetConstantMatrix(GpAtomic *atomic, const GeMatrix *matrix);
const GeMatrix *GpPTankAtomicGetConstantMatrix(const GpAtomic *atomic);
void GpPTankAtomicSetConstantColor(GpAtomic *atomic, const GeRGBA *color);
const GeRGBA *GpPTankAtomicGetConstantColor(const GpAtomic *atomic);
void GpPTankAtomicSetConstantVtxColor(GpAtomic *atomic, const GeRGBA *color);
const GeRGBA *GpPTankAtomicGetConstantVtxColor(const GpAtomic *atomic);
void GpPTankAtomicSetConstantVtx2TexCoords(GpAtomic *atomic, const GeV2d *uv);
const GeV2d *GpPTankAtomicGetConstantVtx2TexCoords(const GpAtomic *atomic);
void GpPTankAtomicSetConstantVtx4TexCoords(GpAtomic *atomic, const GeV2d *uv);
const GeV2d *GpPTankAtomicGetConstantVtx4TexCoords(const GpAtomic *atomic);

BOOL GpPTankAtomicLock(GpAtomic *atomic, GpPTankLockStruct *dst, GeUInt32 dataFlag,
                       GeUInt32 lockFlag);
GpAtomic *GpPTankAtomicUnlock(GpAtomic *atomic);

#endif
