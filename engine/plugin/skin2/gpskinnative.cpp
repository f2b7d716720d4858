// gpskinnative.cpp - the skin of a geometry held in device form (geometry
// flag 0x1000000): its vertex maps live in the device data, so the skin
// keeps its bone count alone, which travels in a struct chunk with the
// platform's id. Its size is 0, so writers put nothing in a file for such
// a geometry; the reader takes what older files hold.
#include <cstring>

#include "plcore/gechunk.h"
#include "plugin/skin2/gpskin.h"
#include "world/pipe/p2/d3d9/nativelayout.h"

#define gpSKINOBJECTHINT (geMEMHINTOBJECT | gpSKINPLUGINID)

// The struct's body: the platform id and the bone count.
struct SkinNativeStruct
{
    GeInt32 platformId;
    GeInt32 numBones;
};
static_assert(sizeof(SkinNativeStruct) == 8, "the native skin struct is 8 bytes");

static GeStream *Refuse(void);

GeInt32 _gpSkinGeometryNativeSize(const void * /*object*/, GeInt32 /*offset*/,
                                  GeInt32 /*size*/)
{
    return 0;
}

GeStream *_gpSkinGeometryNativeWrite(GeStream *stream, GeInt32 /*length*/, const void *object,
                                     GeInt32 /*offset*/, GeInt32 /*size*/)
{
    const GpSkin *skin = *_gpSkinGeometrySlot((const GpGeometry *)object);
    GECHECK(NULL != skin, NULL);
    const SkinNativeStruct body = {(GeInt32)geID_PCD3D9, (GeInt32)skin->numBones};
    if (!GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(body)) ||
        !GeStreamWriteInt32(stream, &body.platformId, sizeof(body)))
        return NULL;
    return stream;
}

GeStream *_gpSkinGeometryNativeRead(GeStream *stream, GeInt32 length, void *object,
                                    GeInt32 /*offset*/, GeInt32 /*size*/)
{
    GpGeometry *geometry = (GpGeometry *)object;
    GpSkin **slot = _gpSkinGeometrySlot(geometry);
    // The struct opens the skin's chunk and lies inside it; a second skin
    // has nothing to attach to.
    if (*slot || length < (GeInt32)(geCHUNKHEADERSIZE + sizeof(SkinNativeStruct)))
        return Refuse();
    GeUInt32 type, structLength, version;
    if (!_geStreamReadChunkHeader(stream, &type, &structLength, &version, NULL))
    {
        GEERROR(E_GE_READ);
        return NULL;
    }
    if (type != geID_STRUCT || structLength < sizeof(SkinNativeStruct) ||
        structLength > (GeUInt32)length - geCHUNKHEADERSIZE)
        return Refuse();
    if (version < geLIBRARYBASEVERSION || version > geLIBRARYCURRENTVERSION)
    {
        GPSKINERROR(E_GE_BADVERSION);
        return NULL;
    }
    SkinNativeStruct body;
    if (!GeStreamReadInt32(stream, &body.platformId, sizeof(body)))
        return NULL;
    // Another platform's data is a file this driver cannot use, not a
    // broken caller: refused as such rather than asserted.
    if (body.platformId != (GeInt32)geID_PCD3D9 || body.numBones < 1 ||
        body.numBones > gpSKINMAXNUMBEROFMATRICES)
        return Refuse();
    GpSkin *skin = (GpSkin *)GeFreeListAlloc(_gpSkinGlobals.freeList, gpSKINOBJECTHINT);
    if (!skin)
    {
        GEASSERT(NULL != skin);
        return NULL;
    }
    memset(skin, 0, sizeof(GpSkin));
    skin->numBones = (GeUInt32)body.numBones;
    // Nothing to sort: the record holds no vertex maps.
    *slot = skin;
    return stream;
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeStream *Refuse(void)
{
    GPSKINERROR(E_GE_RANGE);
    return NULL;
}
