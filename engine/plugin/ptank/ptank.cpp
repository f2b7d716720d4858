// ptank.cpp - the particle-tank plugin: its registration, creating a tank
// atomic (checking its flags, laying out the particle block as field arrays
// or records), the tank's render callback, locks and the constants shared by
// all particles. Drawing is the platform's (d3d9/ptankd3d9.cpp) or the
// generic instancing's (ptankgen.cpp).
#include "plugin/ptank/gpptank.h"

#include <cstring>

#include "driver/common/gerenderstate.h"
#include "plugin/ptank/ptankimpl.h"
#include "world/bageomet.h"

#define gpPTANKOBJECTHINT (geMEMHINTOBJECT | gpPTANKPLUGINID)
// The particle block starts at this boundary inside its allocation.
#define PTANKBLOCKALIGN 16

// Module state.
static GeInt32 ptankAtomicOffset = -1;

// Each field's data flag and element size, in layout order.
static const struct
{
    GeUInt32 flag;
    GeInt32 size;
} ptankFields[gpPTANKFIELDCOUNT] = {
    {gpPTANKDFLAGPOSITION, (GeInt32)sizeof(GeV3d)},
    {gpPTANKDFLAGMATRIX, (GeInt32)sizeof(GeMatrix)},
    {gpPTANKDFLAGNORMAL, (GeInt32)sizeof(GeV3d)},
    {gpPTANKDFLAGSIZE, (GeInt32)sizeof(GeV2d)},
    {gpPTANKDFLAGCOLOR, (GeInt32)sizeof(GeRGBA)},
    {gpPTANKDFLAGVTXCOLOR, (GeInt32)(4 * sizeof(GeRGBA))},
    {gpPTANKDFLAG2DROTATE, (GeInt32)sizeof(GeReal)},
    {gpPTANKDFLAGVTX2TEXCOORDS, (GeInt32)(2 * sizeof(GeV2d))},
    {gpPTANKDFLAGVTX4TEXCOORDS, (GeInt32)(4 * sizeof(GeV2d))},
};

static void *PTankAtomicInit(void *object, GeInt32 offset, GeInt32 size);
static void *PTankAtomicDestruct(void *object, GeInt32 offset, GeInt32 size);
static GeUInt32 PTankValidateFlags(GeUInt32 dataFlags);
static BOOL PTankLayout(GpPTankData *tank, GeUInt32 dataFlags);
static GpAtomic *gpPTankAtomicRenderCB(GpAtomic *atomic);
static void PTankSetDefaults(GpPTankData *tank);
static GpPTankData *PTankChecked(const GpAtomic *atomic);

// Registers the engine-level plugin with PTankOpen and PTankClose, then reserves a slot in every
// atomic for one GpPTankData pointer. It must run before any tank is created, because creation and
// every accessor find the tank through ptankAtomicOffset. It returns FALSE if either registration
// fails. While the offset is still negative, GpAtomicIsPTank treats no atomic as a tank.
BOOL GpPTankPluginAttach(void)
{
    if (GeEngineRegisterPlugin((GeInt32)sizeof(GeInt32), gpPTANKPLUGINID, PTankOpen, PTankClose) < 0)
        return FALSE;
    ptankAtomicOffset = GpAtomicRegisterPlugin((GeInt32)sizeof(GpPTankData *), gpPTANKPLUGINID,
                                               PTankAtomicInit, PTankAtomicDestruct, NULL);
    return ptankAtomicOffset >= 0;
}

// Creates a tank with the Direct3D 9 hooks: the first hook is left NULL, then come the platform
// create, the generic instancing and the platform render callback. The caller's data flags first
// go through PTankValidateFlags, which drops conflicting bits and adds defaults. The custom entry
// point below uses the flags exactly as given.
GpAtomic *GpPTankAtomicCreate(GeInt32 maxParticleNum, GeUInt32 dataFlags, GeUInt32 platFlags)
{
    const GpPTankCallBacks d3d9 = {NULL, gpPTankD3D9Create, _gpPTankGENInstance,
                                   gpPTankD3D9RenderCallBack};
    return _gpPTankAtomicCreateCustom(maxParticleNum, PTankValidateFlags(dataFlags), platFlags, &d3d9);
}

// Builds a tank on a new atomic in this order: a zeroed GpPTankData goes into the atomic's plugin
// slot, the render callback is chained, counts, flags and hooks are recorded, the particle block
// is laid out, then the create hook builds the geometry. Any failure after the atomic exists
// destroys the atomic and returns NULL; destruction runs through PTankAtomicDestruct, which frees
// the tank and any block already allocated.
GpAtomic *_gpPTankAtomicCreateCustom(GeInt32 maxParticleNum, GeUInt32 dataFlags,
                                     GeUInt32 platFlags, const GpPTankCallBacks *callbacks)
{
    // The maximum must be positive, because PTankLayout multiplies by it and the generic create
    // sizes its geometry from it.
    GECHECK(maxParticleNum > 0, NULL);
    GECHECK(callbacks, NULL);
    GpAtomic *atomic = GpAtomicCreate();
    if (!atomic)
        return NULL;
    GpPTankData *tank = (GpPTankData *)GeMalloc(sizeof(GpPTankData), gpPTANKOBJECTHINT);
    if (!tank)
    {
        GpAtomicDestroy(atomic);
        return NULL;
    }
    // Zeroing leaves rawdata NULL, so a failed layout frees nothing extra. It also starts
    // actPCount at 0, so nothing is drawn until a count is set, and leaves the lock entries of
    // absent fields null.
    memset(tank, 0, sizeof(*tank));
    *(GpPTankData **)((GeUInt8 *)atomic + ptankAtomicOffset) = tank;
    // The atomic's previous render callback is kept so gpPTankAtomicRenderCB can call it to draw
    // the geometry after the hooks have run.
    tank->renderCallBack = GpAtomicGetRenderCallBack(atomic);
    GpAtomicSetRenderCallBack(atomic, gpPTankAtomicRenderCB);
    tank->maxPCount = maxParticleNum;
    tank->publicData.format.dataFlags = dataFlags;
    tank->platFlags = platFlags;
    // With every instancing bit set, the first render rewrites all streams, and
    // gpPTANKIFLAGACTNUMCHG makes the generic setup hide the unused quads.
    tank->instFlags = 0xFFFFFFFFu;
    // The hooks are copied by value, so the caller's structure need not outlive this call.
    tank->hook = *callbacks;
    // Layout runs before the create hook, so the hook receives publicData with its field pointers
    // and strides already set.
    if (!PTankLayout(tank, dataFlags) ||
        (tank->hook.create &&
         !tank->hook.create(atomic, &tank->publicData, maxParticleNum, dataFlags, platFlags)))
    {
        GpAtomicDestroy(atomic);
        return NULL;
    }
    // Defaults come last and overwrite any constant or blend value a create hook stored in
    // publicData.
    PTankSetDefaults(tank);
    return atomic;
}

// Same as GpAtomicDestroy apart from the null check; the tank record and its block are released by
// PTankAtomicDestruct.
void GpPTankAtomicDestroy(GpAtomic *atomic)
{
    GECHECK(atomic, );
    GpAtomicDestroy(atomic);
}

// An atomic is a tank when its plugin slot holds a non-null pointer. PTankAtomicInit nulls the
// slot of every atomic and only creation fills it. The offset test stops the slot being read
// before registration.
BOOL GpAtomicIsPTank(const GpAtomic *atomic)
{
    return atomic && ptankAtomicOffset >= 0 && _gpPTankGetData(atomic) != NULL;
}

// Reads the slot with no checks, so callers must already know the atomic is a tank. The render
// callback and the generic instancing call it directly.
GpPTankData *_gpPTankGetData(const GpAtomic *atomic)
{
    return *(GpPTankData *const *)((const GeUInt8 *)atomic + ptankAtomicOffset);
}

const GpPTankFormatDescriptor *GpPTankAtomicGetDataFormat(const GpAtomic *atomic)
{
    GpPTankData *tank = PTankChecked(atomic);
    return tank ? &tank->publicData.format : NULL;
}

GeInt32 GpPTankAtomicGetActiveParticlesCount(const GpAtomic *atomic)
{
    GpPTankData *tank = PTankChecked(atomic);
    return tank ? tank->actPCount : 0;
}

GeInt32 GpPTankAtomicGetMaximumParticlesCount(const GpAtomic *atomic)
{
    GpPTankData *tank = PTankChecked(atomic);
    return tank ? tank->maxPCount : 0;
}

// Stores the count clamped to [0, maxPCount]; release builds clamp where debug builds assert.
void GpPTankAtomicSetActiveParticlesCount(GpAtomic *atomic, GeInt32 count)
{
    GpPTankData *tank = PTankChecked(atomic);
    if (!tank)
        return;
    // The writers read that many particles from arrays of the maximum.
    GEASSERT(count <= tank->maxPCount);
    GEASSERT(count >= 0);
    // For example, with a maximum of 100, a count of -3 is stored as 0 and a count of 150 as 100.
    tank->actPCount = count < 0 ? 0 : (count > tank->maxPCount ? tank->maxPCount : count);
    // On this flag the generic setup moves the quads from the new count up to the maximum out of
    // view.
    tank->instFlags |= gpPTANKIFLAGACTNUMCHG;
}

void GpPTankAtomicSetTexture(GpAtomic *atomic, GeTexture *texture)
{
    GpPTankData *tank = PTankChecked(atomic);
    if (!tank)
        return;
    // A texture needs per-particle or constant texture coordinates; NULL is accepted without them.
    GEASSERT(!texture || (tank->publicData.format.dataFlags &
                          (gpPTANKDFLAGVTX2TEXCOORDS | gpPTANKDFLAGVTX4TEXCOORDS |
                           gpPTANKDFLAGCNSVTX2TEXCOORDS | gpPTANKDFLAGCNSVTX4TEXCOORDS)));
    GpMaterialSetTexture(GpPTankAtomicGetMaterial(atomic), texture);
}

GeTexture *GpPTankAtomicGetTexture(const GpAtomic *atomic)
{
    GpMaterial *material = GpPTankAtomicGetMaterial(atomic);
    return material ? GpMaterialGetTexture(material) : NULL;
}

// The tank's material is the first one in its geometry's list. The result is NULL for a non-tank
// and for a tank without geometry.
GpMaterial *GpPTankAtomicGetMaterial(const GpAtomic *atomic)
{
    if (!PTankChecked(atomic))
        return NULL;
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    GECHECK(geometry, NULL);
    return GpGeometryGetMaterial(geometry, 0);
}

// Replaces the material in list slot 0 and wherever the geometry refers to it: in every triangle
// while triangles exist, otherwise in the first mesh. The new material takes over the old one's
// pipeline, even when that pipeline is NULL. The result is NULL, with the tank unchanged, for a
// null material, a non-tank or a refused reference.
GpAtomic *GpPTankAtomicSetMaterial(GpAtomic *atomic, GpMaterial *material)
{
    GECHECK(material, NULL);
    GpMaterial *old = GpPTankAtomicGetMaterial(atomic);
    GECHECK(old, NULL);
    // Passing the current material again takes and drops no reference, so reference counts stay
    // balanced.
    if (old == material)
        return atomic;
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    // The list's reference is the only one: meshes name their materials
    // without one. It is taken before anything changes, so a material whose
    // count is full is refused with the tank as it was.
    if (!GpMaterialAddRef(material))
        return NULL;
    // The pipeline is copied before the swap, so the new material renders through the same
    // pipeline as the old one.
    GxPipeline *pipeline = NULL;
    GpMaterialGetPipeline(old, &pipeline);
    GpMaterialSetPipeline(material, pipeline);
    // The list's slot takes the new one; the old one lives on until the
    // triangles have let go of it.
    geometry->matList.materials[0] = material;
    // Triangles change their material through the geometry's setter under a triangles lock. A
    // geometry without triangles keeps its material only in the mesh header, which is patched
    // directly.
    if (GpGeometryGetNumTriangles(geometry) > 0)
    {
        GpGeometryLock(geometry, gpGEOMETRYLOCKTRIANGLES);
        GpTriangle *triangles = GpGeometryGetTriangles(geometry);
        for (GeInt32 i = 0; i < GpGeometryGetNumTriangles(geometry); i++)
            GpGeometryTriangleSetMaterial(geometry, &triangles[i], material);
        GpGeometryUnlock(geometry);
    }
    else if (geometry->meshHeader && geometry->meshHeader->meshCount > 0)
        GpMeshHeaderGetMeshes(geometry->meshHeader)->material = material;
    // Releases the reference the list held on the old material.
    GpMaterialDestroy(old);
    return atomic;
}

// The blend modes are only stored here. The generic render callback applies them around the draw
// when vertex alpha is on. The ALPHABLENDING bit tells the instance hook they changed.
void GpPTankAtomicSetBlendModes(GpAtomic *atomic, GeInt32 srcBlendMode, GeInt32 dstBlendMode)
{
    GpPTankData *tank = PTankChecked(atomic);
    if (!tank)
        return;
    tank->publicData.srcBlend = srcBlendMode;
    tank->publicData.dstBlend = dstBlendMode;
    tank->instFlags |= gpPTANKIFLAGALPHABLENDING;
}

void GpPTankAtomicGetBlendModes(const GpAtomic *atomic, GeInt32 *srcBlendMode,
                                GeInt32 *dstBlendMode)
{
    // Both output pointers must be non-null even for a non-tank atomic; they are left unwritten
    // when the atomic is not a tank.
    GpPTankData *tank = PTankChecked(atomic);
    GECHECK(NULL != srcBlendMode, );
    GECHECK(NULL != dstBlendMode, );
    if (!tank)
        return;
    *srcBlendMode = tank->publicData.srcBlend;
    *dstBlendMode = tank->publicData.dstBlend;
}

// No instancing bit is set here, because the render callback reads this value on every draw.
void GpPTankAtomicSetVertexAlpha(GpAtomic *atomic, BOOL vertexAlpha)
{
    GpPTankData *tank = PTankChecked(atomic);
    if (tank)
        tank->publicData.vertexAlphaBlend = vertexAlpha;
}

BOOL GpPTankAtomicGetVertexAlpha(const GpAtomic *atomic)
{
    GpPTankData *tank = PTankChecked(atomic);
    return tank ? tank->publicData.vertexAlphaBlend : FALSE;
}

// Setters of the constants: store, and mark the change for the instancing.
#define PTANKCONSTANT(Name, Type, field, count, change, value)                \
    void GpPTankAtomicSetConstant##Name(GpAtomic *atomic, const Type *value) \
    {                                                                         \
        GpPTankData *tank = PTankChecked(atomic);                             \
        GECHECK(value, );                                                     \
        if (!tank)                                                            \
            return;                                                           \
        memcpy(&tank->publicData.field, value, sizeof(Type) * (count));       \
        tank->instFlags |= (change);                                          \
    }                                                                         \
    const Type *GpPTankAtomicGetConstant##Name(const GpAtomic *atomic)        \
    {                                                                         \
        GpPTankData *tank = PTankChecked(atomic);                             \
        return tank ? (const Type *)&tank->publicData.field : NULL;           \
    }
// Each line defines a setter and getter pair for one constant. The count is the number of elements
// of that type copied, so VtxColor copies four colours, and the two texture-coordinate setters
// copy two or four pairs into the same cUV array.
PTANKCONSTANT(Center, GeV2d, cCenter, 1, gpPTANKIFLAGCNSCENTER, center)
PTANKCONSTANT(Size, GeV2d, cSize, 1, gpPTANKIFLAGCNSSIZE, size)
PTANKCONSTANT(Matrix, GeMatrix, cMatrix, 1, gpPTANKIFLAGCNSMATRIX, matrix)
PTANKCONSTANT(VtxColor, GeRGBA, cVtxColor, 4, gpPTANKIFLAGCNSVTXCOLOR, color)
PTANKCONSTANT(Vtx2TexCoords, GeV2d, cUV, 2, gpPTANKIFLAGCNSVTX2TEXCOORDS, UVs)
PTANKCONSTANT(Vtx4TexCoords, GeV2d, cUV, 4, gpPTANKIFLAGCNSVTX4TEXCOORDS, UVs)
#undef PTANKCONSTANT

void GpPTankAtomicSetConstantRotate(GpAtomic *atomic, GeReal rotate)
{
    GpPTankData *tank = PTankChecked(atomic);
    if (!tank)
        return;
    // Stored for _gpPTankGENBillboardAxes, which applies it only when the tank was created with
    // the constant-rotation flag.
    tank->publicData.cRotate = rotate;
    tank->instFlags |= gpPTANKIFLAGCNS2DROTATE;
}

GeReal GpPTankAtomicGetConstantRotate(const GpAtomic *atomic)
{
    GpPTankData *tank = PTankChecked(atomic);
    return tank ? tank->publicData.cRotate : 0.0f;
}

void GpPTankAtomicSetConstantColor(GpAtomic *atomic, const GeRGBA *color)
{
    GpPTankData *tank = PTankChecked(atomic);
    GECHECK(color, );
    if (!tank)
        return;
    // The colour is also copied to the tank's material so the material and cColor agree. Without a
    // material, only cColor changes.
    tank->publicData.cColor = *color;
    if (GpMaterial *material = GpPTankAtomicGetMaterial(atomic))
        GpMaterialSetColor(material, color);
    tank->instFlags |= gpPTANKIFLAGCNSCOLOR;
}

const GeRGBA *GpPTankAtomicGetConstantColor(const GpAtomic *atomic)
{
    GpPTankData *tank = PTankChecked(atomic);
    return tank ? &tank->publicData.cColor : NULL;
}

// Returns the data pointer and stride of one field through dst. dataFlag must be a single field
// bit that the tank has; an absent field gives NULL data, zero stride and FALSE. In field-array
// layout the stride is the field's size; in record layout it is the record size. Write locks are
// recorded in lockFlags and become instancing bits only at unlock; read locks leave no trace.
BOOL GpPTankAtomicLock(GpAtomic *atomic, GpPTankLockStruct *dst, GeUInt32 dataFlag,
                       GeUInt32 lockFlag)
{
    GpPTankData *tank = PTankChecked(atomic);
    GECHECK(dst, FALSE);
    GECHECK(dataFlag, FALSE);
    GECHECK(lockFlag, FALSE);
    if (!tank)
        return FALSE;
    if (!(tank->publicData.format.dataFlags & dataFlag))
    {
        dst->data = NULL;
        dst->stride = 0;
        return FALSE;
    }
    GeInt32 field = 0;
    // Looks for the table entry whose flag equals dataFlag exactly, so a combination of several
    // bits matches no entry.
    while (field < gpPTANKFIELDCOUNT && ptankFields[field].flag != dataFlag)
        field++;
    if (field == gpPTANKFIELDCOUNT)
        GEMESSAGE("Lock was aborted as data piece type is not supported");
    else
        *dst = tank->publicData.field[field];
    // The data bit goes into lockFlags along with the lock bits, so the written field's data flag
    // reaches instFlags at unlock. gpPTankGENInsSetup tests data bits such as gpPTANKDFLAGCOLOR in
    // instFlags to decide which streams to rewrite.
    if (lockFlag & gpPTANKLFLAGWRITE)
        tank->lockFlags |= dataFlag | lockFlag;
    return TRUE;
}

// Turns every write lock since the previous unlock into instancing bits at once; one unlock covers
// all fields locked before it.
GpAtomic *GpPTankAtomicUnlock(GpAtomic *atomic)
{
    GpPTankData *tank = PTankChecked(atomic);
    if (!tank)
        return NULL;
    tank->instFlags |= tank->lockFlags;
    tank->lockFlags = 0;
    return atomic;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void *PTankAtomicInit(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    *(GpPTankData **)((GeUInt8 *)object + offset) = NULL;
    return object;
}

// Runs for every atomic. Non-tanks have a null slot and pass straight through. For a tank it
// clears the texture on material 0, frees the particle block only if PTankLayout allocated it,
// frees the record, and nulls the slot so GpAtomicIsPTank stops matching.
static void *PTankAtomicDestruct(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    GpPTankData **area = (GpPTankData **)((GeUInt8 *)object + offset);
    GpPTankData *tank = *area;
    if (!tank)
        return object;
    GpGeometry *geometry = GpAtomicGetGeometry((GpAtomic *)object);
    if (geometry && GpGeometryGetMaterial(geometry, 0))
        GpMaterialSetTexture(GpGeometryGetMaterial(geometry, 0), NULL);
    // A block returned by an alloc hook belongs to that hook's allocator and is not freed here.
    if (tank->rawdata && !tank->hook.alloc)
        GeFree(tank->rawdata);
    GeFree(tank);
    *area = NULL;
    return object;
}

// The checks of creation, each finding reported; the flags to create with.
static GeUInt32 PTankValidateFlags(GeUInt32 dataFlags)
{
    // Each row pairs a per-particle field with the constant that covers the same property, plus
    // the message reported when both are requested.
    static const struct
    {
        GeUInt32 own, constant;
        const char *message;
    } conflicts[] = {
        {gpPTANKDFLAGMATRIX, gpPTANKDFLAGCNSMATRIX, "gpPTANKDFLAGMATRIX and gpPTANKDFLAGCNSMATRIX conflict"},
        {gpPTANKDFLAG2DROTATE, gpPTANKDFLAGCNS2DROTATE,
         "gpPTANKDFLAG2DROTATE and gpPTANKDFLAGCNS2DROTATE conflict"},
        {gpPTANKDFLAGVTXCOLOR, gpPTANKDFLAGCNSVTXCOLOR,
         "gpPTANKDFLAGVTXCOLOR and gpPTANKDFLAGCNSVTXCOLOR conflict"},
        {gpPTANKDFLAGVTX2TEXCOORDS, gpPTANKDFLAGCNSVTX2TEXCOORDS,
         "gpPTANKDFLAGVTX2TEXCOORDS and gpPTANKDFLAGCNSVTX2TEXCOORDS conflict"},
        {gpPTANKDFLAGVTX4TEXCOORDS, gpPTANKDFLAGCNSVTX4TEXCOORDS,
         "gpPTANKDFLAGVTX4TEXCOORDS and gpPTANKDFLAGCNSVTX4TEXCOORDS conflict"},
    };
    for (const auto &c : conflicts)
        if ((dataFlags & c.own) && (dataFlags & c.constant))
        {
            // The particles' own values win over the constant.
            _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, __FILE__, __LINE__, "gpPTankValidateFlag",
                           c.message);
            dataFlags &= ~c.constant;
        }
    // A per-particle matrix already carries position, size and rotation, so those fields are
    // dropped; without a matrix, a position field is required and is added. For example,
    // MATRIX|POSITION|SIZE becomes MATRIX alone, with two messages reported.
    if (dataFlags & gpPTANKDFLAGMATRIX)
    {
        static const struct
        {
            GeUInt32 flag;
            const char *message;
        } ignored[] = {
            {gpPTANKDFLAGPOSITION,
             "gpPTANKDFLAGPOSITION and gpPTANKDFLAGMATRIX submited. gpPTANKDFLAGPOSITION is ignored"},
            {gpPTANKDFLAGSIZE, "gpPTANKDFLAGSIZE and gpPTANKDFLAGMATRIX submited. gpPTANKDFLAGSIZE is ignored"},
            {gpPTANKDFLAG2DROTATE,
             "gpPTANKDFLAGROTATE and gpPTANKDFLAGMATRIX submited. gpPTANKDFLAGROTATE is ignored"},
        };
        for (const auto &i : ignored)
            if (dataFlags & i.flag)
            {
                _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, __FILE__, __LINE__, "gpPTankValidateFlag",
                               i.message);
                dataFlags &= ~i.flag;
            }
    }
    else if (!(dataFlags & gpPTANKDFLAGPOSITION))
    {
        _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, __FILE__, __LINE__, "gpPTankValidateFlag",
                       "No position specifed for PTank, gpPTANKDFLAGPOSITION added");
        dataFlags |= gpPTANKDFLAGPOSITION;
    }
    // Field arrays are the default layout. If both layout bits are set, PTankLayout sees RECORDS
    // and uses record layout.
    if (!(dataFlags & (gpPTANKDFLAGFIELDARRAYS | gpPTANKDFLAGRECORDS)))
        dataFlags |= gpPTANKDFLAGFIELDARRAYS;
    return dataFlags;
}

// Lays the present fields out in one block: arrays of the maximum one after
// the other, or one record per particle. Sizes are counted in 64 bits and a
// block beyond the allocator's reach is refused.
static BOOL PTankLayout(GpPTankData *tank, GeUInt32 dataFlags)
{
    GpPTankPublicData *data = &tank->publicData;
    const BOOL records = (dataFlags & gpPTANKDFLAGRECORDS) != 0;
    // The per-particle byte count of all present fields is summed in 64 bits so the multiplication
    // by the maximum below cannot wrap.
    GeUInt64 recordSize = 0;
    GeInt32 numFields = 0;
    for (GeInt32 f = 0; f < gpPTANKFIELDCOUNT; f++)
        if (dataFlags & ptankFields[f].flag)
        {
            recordSize += (GeUInt64)ptankFields[f].size;
            numFields++;
        }
    data->format.numClusters = numFields;
    // format.stride is the record size in record layout and 0 in field-array layout, where each
    // field keeps its own stride.
    data->format.stride = records ? (GeInt32)recordSize : 0;
    const GeUInt64 bytes = recordSize * (GeUInt64)tank->maxPCount;
    // Leaves room for the alignment padding within a 31-bit size. For example, records of 100
    // bytes allow at most 21,474,836 particles.
    if (bytes > 0x7FFFFFFFu - PTANKBLOCKALIGN)
        return FALSE;
    GeUInt8 *block;
    // The alloc hook's block is used exactly as returned, without alignment or padding added here.
    if (tank->hook.alloc)
        block = (GeUInt8 *)tank->hook.alloc(data, tank->maxPCount, dataFlags, tank->platFlags);
    else
        block = (GeUInt8 *)GeMalloc((size_t)bytes + PTANKBLOCKALIGN, gpPTANKOBJECTHINT);
    if (!block)
        return FALSE;
    // rawdata keeps the unrounded pointer, because that is the one GeFree must receive.
    tank->rawdata = block;
    // Rounds up to the alignment; for example, a block at 0x1008 starts at 0x1010, and a block
    // already at 0x1010 stays there.
    GeUInt8 *start = tank->hook.alloc ? block
                                      : (GeUInt8 *)(((GeUIntPtr)block + PTANKBLOCKALIGN - 1) &
                                                    ~(GeUIntPtr)(PTANKBLOCKALIGN - 1));
    GeUInt64 offset = 0;
    // Example with POSITION and COLOR and 10 particles. As field arrays, colours start at start +
    // 10 * sizeof(GeV3d) and each stride is the field's own size. As records, colours start at
    // start + sizeof(GeV3d) and both strides are sizeof(GeV3d) + sizeof(GeRGBA).
    for (GeInt32 f = 0; f < gpPTANKFIELDCOUNT; f++)
    {
        if (!(dataFlags & ptankFields[f].flag))
            continue;
        data->field[f].data = start + offset;
        data->field[f].stride = records ? (GeInt32)recordSize : ptankFields[f].size;
        offset += records ? (GeUInt64)ptankFields[f].size
                          : (GeUInt64)ptankFields[f].size * (GeUInt64)tank->maxPCount;
    }
    return TRUE;
}

// Installed on each tank atomic. With no active particles nothing is drawn and instFlags are kept
// for a later draw. Otherwise the instance hook refreshes the geometry from the accumulated flags,
// the flags reset, and the render hook decides: TRUE means draw through the saved callback here,
// FALSE means the hook has handled drawing itself.
static GpAtomic *gpPTankAtomicRenderCB(GpAtomic *atomic)
{
    GpPTankData *tank = _gpPTankGetData(atomic);
    if (tank->actPCount <= 0)
        return atomic;
    if (tank->hook.instance)
        tank->hook.instance(atomic, &tank->publicData, tank->actPCount, tank->instFlags);
    // Cleared even when there is no instance hook, so each change is reported to instancing only
    // once.
    tank->instFlags = 0;
    // Without a render hook the tank draws through the saved callback.
    if (!tank->hook.render || tank->hook.render(atomic, &tank->publicData, tank->actPCount))
        tank->renderCallBack(atomic);
    return atomic;
}

// Sets the defaults: centre 0, size 1 by 1, no rotation, opaque black colours, corner texture
// coordinates (0,0), (0,1), (1,1), (1,0), and an identity matrix. Blend modes and vertex alpha
// copy whatever the render state holds when the tank is created.
static void PTankSetDefaults(GpPTankData *tank)
{
    GpPTankPublicData *data = &tank->publicData;
    data->cCenter = {0.0f, 0.0f};
    data->cSize = {1.0f, 1.0f};
    data->cRotate = 0.0f;
    data->cColor = {0, 0, 0, 255};
    for (GeRGBA &c : data->cVtxColor)
        c = {0, 0, 0, 255};
    data->cUV[0] = {0.0f, 0.0f};
    data->cUV[1] = {0.0f, 1.0f};
    data->cUV[2] = {1.0f, 1.0f};
    data->cUV[3] = {1.0f, 0.0f};
    GeMatrixSetIdentity(&data->cMatrix);
    void *value = NULL;
    GeRenderStateGet(geRENDERSTATESRCBLEND, &value);
    // The render state returns its value inside a void pointer. It is narrowed to GeInt32 here,
    // and vertex alpha counts as on when the value is non-null.
    data->srcBlend = (GeInt32)(GeUIntPtr)value;
    GeRenderStateGet(geRENDERSTATEDESTBLEND, &value);
    data->dstBlend = (GeInt32)(GeUIntPtr)value;
    GeRenderStateGet(geRENDERSTATEVERTEXALPHAENABLE, &value);
    data->vertexAlphaBlend = value != NULL;
}

// Holds the null and tank checks used by the public accessors; a null or non-tank atomic is
// reported through GECHECK and yields NULL.
static GpPTankData *PTankChecked(const GpAtomic *atomic)
{
    GECHECK(atomic, NULL);
    GECHECK(GpAtomicIsPTank(atomic), NULL);
    return _gpPTankGetData(atomic);
}
