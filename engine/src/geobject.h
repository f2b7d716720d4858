// geobject.h - the header that begins every engine object (type, sub-type,
// flags, private flags and a parent pointer) and its accessors.
#ifndef GEOBJECT_H
#define GEOBJECT_H

#include "plcore/getypes.h"

// The accessor macros cast any object pointer to this, so they rely on every object's storage
// beginning with these fields in this order.
struct GeObject
{
    // Each of the four fields is one byte. The setters cast to GeUInt8, so bits above 0xFF are
    // dropped.
    GeUInt8 type;
    GeUInt8 subType;
    GeUInt8 flags;
    GeUInt8 privateFlags;
    void *parent;
};

// Object type numbers of the engine's own objects.
enum GeObjectType
{
    geOBJECTTYPEFRAME = 0,
    geOBJECTTYPEATOMIC = 1,
    geOBJECTTYPECLUMP = 2,
    geOBJECTTYPELIGHT = 3,
    geOBJECTTYPECAMERA = 4,
    geOBJECTTYPETEXDICTIONARY = 6,
    geOBJECTTYPEWORLD = 7,
    geOBJECTTYPEGEOMETRY = 8
};

// Zeroes flags, private flags and parent. The do-while(0) wrapper makes the macro one statement,
// so it is safe after an unbraced if.
#define geObjectInitialize(o, t, s)                                           \
    do {                                                                      \
        ((GeObject *)(o))->type = (GeUInt8)(t);                               \
        ((GeObject *)(o))->subType = (GeUInt8)(s);                            \
        ((GeObject *)(o))->flags = 0;                                         \
        ((GeObject *)(o))->privateFlags = 0;                                  \
        ((GeObject *)(o))->parent = NULL;                                     \
    } while (0)

// Getters cast to const so they accept const objects; setters need a writable object.
#define geObjectGetType(o) (((const GeObject *)(o))->type)
#define geObjectGetSubType(o) (((const GeObject *)(o))->subType)
#define geObjectGetFlags(o) (((const GeObject *)(o))->flags)
#define geObjectSetFlags(o, f) (((GeObject *)(o))->flags = (GeUInt8)(f))
#define geObjectGetPrivateFlags(o) (((const GeObject *)(o))->privateFlags)
#define geObjectSetPrivateFlags(o, f) (((GeObject *)(o))->privateFlags = (GeUInt8)(f))
#define geObjectGetParent(o) (((const GeObject *)(o))->parent)
#define geObjectSetParent(o, p) (((GeObject *)(o))->parent = (void *)(p))

#endif
