// gpusrdattypes.cpp - the four user-data operations of each object type, all
// working on the object's list at the offset its registration returned.
#include "plugin/userdata/gpusrdat.h"

// Each expansion forwards to the shared slot-list operations, with the object's list found at the
// given offset. A null object gives -1 from add, NULL from remove and get, and 0 from count,
// through GECHECK. Remove hands back the object itself, not a status. The const functions cast the
// object to void *, because _gpUserDataList takes a non-const pointer and only the returned list
// is read from it.
#define GPUSERDATAFAMILY(Prefix, Type, object, offset)                                   \
    GeInt32 Prefix##AddUserDataArray(Type *object, const GeChar *name,                   \
                                     GpUserDataFormat format, GeInt32 numElements)       \
    {                                                                                    \
        GECHECK(object, -1);                                                             \
        return _gpUserDataListAddElement(_gpUserDataList(object, offset), name, format,  \
                                         numElements);                                   \
    }                                                                                    \
    Type *Prefix##RemoveUserDataArray(Type *object, GeInt32 index)                       \
    {                                                                                    \
        GECHECK(object, NULL);                                                           \
        _gpUserDataListRemoveElement(_gpUserDataList(object, offset), index);            \
        return object;                                                                   \
    }                                                                                    \
    GeInt32 Prefix##GetUserDataArrayCount(const Type *object)                            \
    {                                                                                    \
        GECHECK(object, 0);                                                              \
        return _gpUserDataListGetNumElements(_gpUserDataList((void *)object, offset));   \
    }                                                                                    \
    GpUserDataArray *Prefix##GetUserDataArray(const Type *object, GeInt32 index)         \
    {                                                                                    \
        GECHECK(object, NULL);                                                           \
        return _gpUserDataListGetElement(_gpUserDataList((void *)object, offset), index); \
    }

// The offset argument names a shared global, not a constant, so every call reads the offset as it
// stands at that moment. These functions therefore rely on the plugin's registration having stored
// that type's offset before any object of the type is used.
GPUSERDATAFAMILY(GpGeometry, GpGeometry, geometry, _gpUserDataGeometryOffset)
GPUSERDATAFAMILY(GpWorldSector, GpWorldSector, sector, _gpUserDataWorldSectorOffset)
GPUSERDATAFAMILY(GeFrame, GeFrame, frame, _gpUserDataFrameOffset)
GPUSERDATAFAMILY(GeCamera, GeCamera, camera, _gpUserDataCameraOffset)
GPUSERDATAFAMILY(GpLight, GpLight, light, _gpUserDataLightOffset)
GPUSERDATAFAMILY(GpMaterial, GpMaterial, material, _gpUserDataMaterialOffset)
GPUSERDATAFAMILY(GeTexture, GeTexture, texture, _gpUserDataTextureOffset)
