// gpusrdat.h - user data: named arrays of integers, reals or strings carried
// by geometries, world sectors, frames, cameras, lights, materials and
// textures. The arrays belong to their object: made empty with it, freed and
// deep-copied with it, and kept in its extension chunk in model and level
// files.
//
//   GpUserDataPluginAttach();                     // before GeEngineOpen
//   ...
//   GeInt32 i = GpGeometryAddUserDataArray(geometry, "weights", gpREALUSERDATA, 3);
//   GpUserDataArray *weights = GpGeometryGetUserDataArray(geometry, i);
//   GpUserDataArraySetReal(weights, 0, 0.5f);
#ifndef GPUSRDAT_H
#define GPUSRDAT_H

#include "gecamera.h"
#include "geframe.h"
#include "getexture.h"
#include "world/bageomet.h"
#include "world/balight.h"
#include "world/bamateri.h"
#include "world/baworld.h"

#define gpUSERDATAPLUGINID 0x11F

enum GpUserDataFormat
{
    gpNAUSERDATAFORMAT = 0, // a free slot
    gpINTUSERDATA = 1,
    gpREALUSERDATA = 2,
    gpSTRINGUSERDATA = 3 // owned NUL-terminated strings, or NULL
};

// One slot; in use exactly when data is not NULL. Free slots are all clear.
struct GpUserDataArray
{
    GeChar *name; // owned copy, or NULL
    GpUserDataFormat format;
    GeInt32 numElements;
    void *data; // numElements elements of GpUserDataGetFormatSize(format) bytes
};

// The plugin's area in every object of the seven types. The slots in use are a
// prefix of the slot array, which only grows.
struct GpUserDataList
{
    GeInt32 numElements; // slots, used and free
    GpUserDataArray *userData;
};

BOOL GpUserDataPluginAttach(void);

// Per type: add returns the new array's index or -1 when memory runs out;
// remove closes the gap; count is the number of arrays in use; get returns a
// slot, or NULL for an index outside the slot array.
#define GPUSERDATAFAMILY(Prefix, Type, object)                                           \
    GeInt32 Prefix##AddUserDataArray(Type *object, const GeChar *name,                   \
                                     GpUserDataFormat format, GeInt32 numElements);      \
    Type *Prefix##RemoveUserDataArray(Type *object, GeInt32 index);                      \
    GeInt32 Prefix##GetUserDataArrayCount(const Type *object);                           \
    GpUserDataArray *Prefix##GetUserDataArray(const Type *object, GeInt32 index);
GPUSERDATAFAMILY(GpGeometry, GpGeometry, geometry)
GPUSERDATAFAMILY(GpWorldSector, GpWorldSector, sector)
GPUSERDATAFAMILY(GeFrame, GeFrame, frame)
GPUSERDATAFAMILY(GeCamera, GeCamera, camera)
GPUSERDATAFAMILY(GpLight, GpLight, light)
GPUSERDATAFAMILY(GpMaterial, GpMaterial, material)
GPUSERDATAFAMILY(GeTexture, GeTexture, texture)
#undef GPUSERDATAFAMILY

const GeChar *GpUserDataArrayGetName(const GpUserDataArray *userData);
GpUserDataFormat GpUserDataArrayGetFormat(const GpUserDataArray *userData);
GeInt32 GpUserDataArrayGetNumElements(const GpUserDataArray *userData);
GeInt32 GpUserDataArrayGetInt(const GpUserDataArray *userData, GeInt32 index);
GeReal GpUserDataArrayGetReal(const GpUserDataArray *userData, GeInt32 index);
const GeChar *GpUserDataArrayGetString(const GpUserDataArray *userData, GeInt32 index);
void GpUserDataArraySetInt(GpUserDataArray *userData, GeInt32 index, GeInt32 value);
void GpUserDataArraySetReal(GpUserDataArray *userData, GeInt32 index, GeReal value);
// Stores a fresh copy of string (NULL when string is NULL or memory runs out).
void GpUserDataArraySetString(GpUserDataArray *userData, GeInt32 index, const GeChar *string);
// Bytes per element: 4 for integers and reals, a pointer for strings, 0 for
// anything else.
GeInt32 GpUserDataGetFormatSize(GpUserDataFormat format);

// Shared by the plugin's files: the list's offset in each object type and
// the slot-list operations behind the per-type families.
extern GeInt32 _gpUserDataGeometryOffset;
extern GeInt32 _gpUserDataWorldSectorOffset;
extern GeInt32 _gpUserDataFrameOffset;
extern GeInt32 _gpUserDataCameraOffset;
extern GeInt32 _gpUserDataLightOffset;
extern GeInt32 _gpUserDataMaterialOffset;
extern GeInt32 _gpUserDataTextureOffset;
GeInt32 _gpUserDataListAddElement(GpUserDataList *list, const GeChar *name,
                                  GpUserDataFormat format, GeInt32 numElements);
void _gpUserDataListRemoveElement(GpUserDataList *list, GeInt32 index);
GeInt32 _gpUserDataListGetNumElements(const GpUserDataList *list);
GpUserDataArray *_gpUserDataListGetElement(const GpUserDataList *list, GeInt32 index);
GpUserDataList *_gpUserDataList(void *object, GeInt32 offset);
GeChar *_gpUserDataCopyString(const GeChar *string);
void _gpUserDataArrayFree(GpUserDataArray *array);
GeStream *_gpUserDataStreamRead(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                                GeInt32 size);
GeStream *_gpUserDataStreamWrite(GeStream *stream, GeInt32 length, const void *object,
                                 GeInt32 offset, GeInt32 size);
GeInt32 _gpUserDataStreamGetSize(const void *object, GeInt32 offset, GeInt32 size);

#endif
