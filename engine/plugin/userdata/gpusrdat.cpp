// gpusrdat.cpp - the user-data plugin: its registration on the seven object
// types, the object callbacks (construct, destruct, deep copy), the slot list
// (add, remove, count) and the element accessors. The per-type operations are
// in gpusrdattypes.cpp, the extension-chunk payload in gpusrdatstream.cpp.
#include "plugin/userdata/gpusrdat.h"

#include <cstring>

#include "gecamerastream.h"
#include "geframelist.h"
#include "getexturestream.h"

#define gpUSERDATAOBJECTHINT (geMEMHINTOBJECT | gpUSERDATAPLUGINID)

// Module state: started engine instances (kept for the engine-instance
// plugin's bookkeeping) and the list's offset in each object type.
static GeInt32 userDataStartedInstances = 0;
// Each offset stays -1 until GpUserDataPluginAttach registers the plugin on that object type.
// After registration it is where the GpUserDataList sits inside that type's objects, and
// _gpUserDataList adds it to an object pointer.
GeInt32 _gpUserDataGeometryOffset = -1;
GeInt32 _gpUserDataWorldSectorOffset = -1;
GeInt32 _gpUserDataFrameOffset = -1;
GeInt32 _gpUserDataCameraOffset = -1;
GeInt32 _gpUserDataLightOffset = -1;
GeInt32 _gpUserDataMaterialOffset = -1;
GeInt32 _gpUserDataTextureOffset = -1;

static void *UserDataOpen(void *instance, GeInt32 offset, GeInt32 size);
static void *UserDataClose(void *instance, GeInt32 offset, GeInt32 size);
static void *UserDataObjectConstruct(void *object, GeInt32 offset, GeInt32 size);
static void *UserDataObjectDestruct(void *object, GeInt32 offset, GeInt32 size);
static void *UserDataObjectCopy(void *destination, const void *source, GeInt32 offset,
                                GeInt32 size);
static BOOL UserDataArrayCopy(GpUserDataArray *destination, const GpUserDataArray *source);
static BOOL ElementValid(const GpUserDataArray *userData, GeInt32 index, GpUserDataFormat format);

// Each registered object type reserves room only for the list header: its count and its slot array
// pointer. The slots and their element blocks are allocated separately.
#define USERDATASIZE ((GeInt32)sizeof(GpUserDataList))
#define USERDATAOBJECTCALLBACKS UserDataObjectConstruct, UserDataObjectDestruct, UserDataObjectCopy
#define USERDATASTREAMCALLBACKS \
    _gpUserDataStreamRead, _gpUserDataStreamWrite, _gpUserDataStreamGetSize

// Registers on the engine first, then on geometry, world sector, frame, camera, light, material
// and texture, in that order, each with the same object and stream callbacks. The first failure
// returns FALSE at once. Earlier registrations stay in place, and the offsets of the types not yet
// reached stay -1.
BOOL GpUserDataPluginAttach(void)
{
    if (GeEngineRegisterPlugin(0, gpUSERDATAPLUGINID, UserDataOpen, UserDataClose) < 0)
        return FALSE;
    _gpUserDataGeometryOffset =
        GpGeometryRegisterPlugin(USERDATASIZE, gpUSERDATAPLUGINID, USERDATAOBJECTCALLBACKS);
    if (_gpUserDataGeometryOffset < 0 ||
        GpGeometryRegisterPluginStream(gpUSERDATAPLUGINID, USERDATASTREAMCALLBACKS) < 0)
        return FALSE;
    _gpUserDataWorldSectorOffset =
        GpWorldSectorRegisterPlugin(USERDATASIZE, gpUSERDATAPLUGINID, USERDATAOBJECTCALLBACKS);
    if (_gpUserDataWorldSectorOffset < 0 ||
        GpWorldSectorRegisterPluginStream(gpUSERDATAPLUGINID, USERDATASTREAMCALLBACKS) < 0)
        return FALSE;
    _gpUserDataFrameOffset =
        GeFrameRegisterPlugin(USERDATASIZE, gpUSERDATAPLUGINID, USERDATAOBJECTCALLBACKS);
    if (_gpUserDataFrameOffset < 0 ||
        GeFrameRegisterPluginStream(gpUSERDATAPLUGINID, USERDATASTREAMCALLBACKS) < 0)
        return FALSE;
    _gpUserDataCameraOffset =
        GeCameraRegisterPlugin(USERDATASIZE, gpUSERDATAPLUGINID, USERDATAOBJECTCALLBACKS);
    if (_gpUserDataCameraOffset < 0 ||
        GeCameraRegisterPluginStream(gpUSERDATAPLUGINID, USERDATASTREAMCALLBACKS) < 0)
        return FALSE;
    _gpUserDataLightOffset =
        GpLightRegisterPlugin(USERDATASIZE, gpUSERDATAPLUGINID, USERDATAOBJECTCALLBACKS);
    if (_gpUserDataLightOffset < 0 ||
        GpLightRegisterPluginStream(gpUSERDATAPLUGINID, USERDATASTREAMCALLBACKS) < 0)
        return FALSE;
    _gpUserDataMaterialOffset =
        GpMaterialRegisterPlugin(USERDATASIZE, gpUSERDATAPLUGINID, USERDATAOBJECTCALLBACKS);
    if (_gpUserDataMaterialOffset < 0 ||
        GpMaterialRegisterPluginStream(gpUSERDATAPLUGINID, USERDATASTREAMCALLBACKS) < 0)
        return FALSE;
    _gpUserDataTextureOffset =
        GeTextureRegisterPlugin(USERDATASIZE, gpUSERDATAPLUGINID, USERDATAOBJECTCALLBACKS);
    if (_gpUserDataTextureOffset < 0 ||
        GeTextureRegisterPluginStream(gpUSERDATAPLUGINID, USERDATASTREAMCALLBACKS) < 0)
        return FALSE;
    return TRUE;
}

// Returns the slot index, or -1. It reuses the first slot whose data block is null; otherwise it
// grows the array by one. Example: numElements 3 with data in slots 0 and 1 gives index 2; with
// data in all three, the array grows to 4 and the result is 3.
GeInt32 _gpUserDataListAddElement(GpUserDataList *list, const GeChar *name,
                                  GpUserDataFormat format, GeInt32 numElements)
{
    // The element count must be positive.
    GECHECK(0 < numElements, -1);
    // A format without an element size would make a slot that cannot be
    // written or read back.
    GECHECK(GpUserDataGetFormatSize(format) > 0, -1);
    GeInt32 index = 0;
    while (index < list->numElements && list->userData[index].data)
        index++;
    if (index < list->numElements)
    {
        // A reused slot must be fully clear, as _gpUserDataArrayFree and RemoveElement leave it.
        GEASSERT(NULL == list->userData[index].name);
        GEASSERT(gpNAUSERDATAFORMAT == list->userData[index].format);
        GEASSERT(0 == list->userData[index].numElements);
    }
    else
    {
        // Growing replaces the whole array, so any GpUserDataArray pointer taken from this list
        // before the call no longer points into it.
        GpUserDataArray *grown = (GpUserDataArray *)GeMalloc(
            sizeof(GpUserDataArray) * (size_t)(list->numElements + 1), gpUSERDATAOBJECTHINT);
        if (!grown)
            return -1;
        if (list->userData)
        {
            memcpy(grown, list->userData, sizeof(GpUserDataArray) * (size_t)list->numElements);
            GeFree(list->userData);
        }
        // The new last entry is cleared before its block is allocated. If that allocation fails,
        // it remains a clear slot that a later add reuses.
        memset(&grown[index], 0, sizeof(GpUserDataArray));
        list->userData = grown;
        list->numElements++;
    }
    GpUserDataArray *slot = &list->userData[index];
    slot->data = GeMalloc((size_t)GpUserDataGetFormatSize(format) * (size_t)numElements,
                          gpUSERDATAOBJECTHINT);
    if (!slot->data)
        return -1;
    // Zero fill makes string slots start as null pointers. SetString and _gpUserDataArrayFree then
    // free only strings that were actually stored.
    memset(slot->data, 0, (size_t)GpUserDataGetFormatSize(format) * (size_t)numElements);
    // A null name gives a slot without a name, which GetNumElements accepts.
    slot->name = _gpUserDataCopyString(name);
    slot->format = format;
    slot->numElements = numElements;
    return index;
}

// Frees the slot, moves every later slot down by one and clears the last entry. numElements does
// not change, so the cleared entry stays as spare room for the next add. Example: slots A, B, C,
// remove 0, gives B, C, clear, and the indices of B and C drop by one.
void _gpUserDataListRemoveElement(GpUserDataList *list, GeInt32 index)
{
    GECHECK(NULL != list->userData, );
    GECHECK(index < list->numElements, );
    GECHECK(0 <= index, );
    GpUserDataArray *userData = &list->userData[index];
    // Removing an already clear slot is refused.
    GECHECK(NULL != userData->data, );
    _gpUserDataArrayFree(userData);
    for (GeInt32 i = index; i + 1 < list->numElements; i++)
        list->userData[i] = list->userData[i + 1];
    memset(&list->userData[list->numElements - 1], 0, sizeof(GpUserDataArray));
}

// Counts only slots that hold a data block, so the result can be below numElements. After the
// removal example above it returns 2.
GeInt32 _gpUserDataListGetNumElements(const GpUserDataList *list)
{
    GECHECK(NULL != list, 0);
    GeInt32 count = 0;
    for (GeInt32 i = 0; i < list->numElements; i++)
    {
        if (!list->userData[i].data)
            continue;
        // A name is optional: arrays without one are added by programs and
        // read from files alike, so they are counted without a report.
        GEASSERT(gpNAUSERDATAFORMAT != list->userData[i].format);
        GEASSERT(0 != list->userData[i].numElements);
        count++;
    }
    return count;
}

// Returns a pointer for any index below numElements, including a cleared slot whose data is null.
GpUserDataArray *_gpUserDataListGetElement(const GpUserDataList *list, GeInt32 index)
{
    if (index < 0 || index >= list->numElements)
        return NULL;
    return &list->userData[index];
}

const GeChar *GpUserDataArrayGetName(const GpUserDataArray *userData)
{
    GECHECK(userData, NULL);
    return userData->name;
}

GpUserDataFormat GpUserDataArrayGetFormat(const GpUserDataArray *userData)
{
    GECHECK(userData, gpNAUSERDATAFORMAT);
    return userData->format;
}

GeInt32 GpUserDataArrayGetNumElements(const GpUserDataArray *userData)
{
    GECHECK(userData, 0);
    return userData->numElements;
}

// A bad index or the wrong format yields 0, the same as a stored 0.
GeInt32 GpUserDataArrayGetInt(const GpUserDataArray *userData, GeInt32 index)
{
    if (!ElementValid(userData, index, gpINTUSERDATA))
        return 0;
    return ((const GeInt32 *)userData->data)[index];
}

GeReal GpUserDataArrayGetReal(const GpUserDataArray *userData, GeInt32 index)
{
    if (!ElementValid(userData, index, gpREALUSERDATA))
        return 0.0f;
    return ((const GeReal *)userData->data)[index];
}

// Returns the stored pointer, owned by the array. It lasts until SetString replaces that element
// or the array is freed.
const GeChar *GpUserDataArrayGetString(const GpUserDataArray *userData, GeInt32 index)
{
    if (!ElementValid(userData, index, gpSTRINGUSERDATA))
        return NULL;
    return ((GeChar *const *)userData->data)[index];
}

void GpUserDataArraySetInt(GpUserDataArray *userData, GeInt32 index, GeInt32 value)
{
    if (ElementValid(userData, index, gpINTUSERDATA))
        ((GeInt32 *)userData->data)[index] = value;
}

void GpUserDataArraySetReal(GpUserDataArray *userData, GeInt32 index, GeReal value)
{
    if (ElementValid(userData, index, gpREALUSERDATA))
        ((GeReal *)userData->data)[index] = value;
}

// Frees the element's old string and stores a fresh copy. A null string stores null.
void GpUserDataArraySetString(GpUserDataArray *userData, GeInt32 index, const GeChar *string)
{
    if (!ElementValid(userData, index, gpSTRINGUSERDATA))
        return;
    GeChar **element = &((GeChar **)userData->data)[index];
    if (*element)
        GeFree(*element);
    *element = _gpUserDataCopyString(string);
}

// Any other format gives 0, which AddElement refuses.
GeInt32 GpUserDataGetFormatSize(GpUserDataFormat format)
{
    switch (format)
    {
    case gpINTUSERDATA:
        return (GeInt32)sizeof(GeInt32);
    case gpREALUSERDATA:
        return (GeInt32)sizeof(GeReal);
    case gpSTRINGUSERDATA:
        return (GeInt32)sizeof(GeChar *);
    default:
        return 0;
    }
}

GpUserDataList *_gpUserDataList(void *object, GeInt32 offset)
{
    return (GpUserDataList *)((GeUInt8 *)object + offset);
}

// Copies the terminator too. Returns null for null input or when allocation fails.
GeChar *_gpUserDataCopyString(const GeChar *string)
{
    if (!string)
        return NULL;
    size_t bytes = strlen(string) + 1;
    GeChar *copy = (GeChar *)GeMalloc(bytes, gpUSERDATAOBJECTHINT);
    if (copy)
        memcpy(copy, string, bytes);
    return copy;
}

// Frees a slot's name, strings and element block and leaves it clear.
void _gpUserDataArrayFree(GpUserDataArray *array)
{
    if (array->name)
        GeFree(array->name);
    // The strings are freed before the block holding their pointers, since they are reached
    // through it.
    if (array->data && array->format == gpSTRINGUSERDATA)
    {
        GeChar **strings = (GeChar **)array->data;
        for (GeInt32 i = 0; i < array->numElements; i++)
            if (strings[i])
                GeFree(strings[i]);
    }
    if (array->data)
        GeFree(array->data);
    // The memset leaves the slot in the clear state that AddElement looks for on reuse.
    memset(array, 0, sizeof(GpUserDataArray));
}

static void *UserDataOpen(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    // Counts opened engine instances: up here, down in UserDataClose.
    userDataStartedInstances++;
    return instance;
}

static void *UserDataClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    userDataStartedInstances--;
    return instance;
}

static void *UserDataObjectConstruct(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    GpUserDataList *list = _gpUserDataList(object, offset);
    list->numElements = 0;
    list->userData = NULL;
    return object;
}

// Calls _gpUserDataArrayFree on every slot, clear or not; a clear slot frees nothing. The array is
// then released and the list left empty, as construct makes it.
static void *UserDataObjectDestruct(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    GpUserDataList *list = _gpUserDataList(object, offset);
    for (GeInt32 i = 0; i < list->numElements; i++)
        _gpUserDataArrayFree(&list->userData[i]);
    if (list->userData)
        GeFree(list->userData);
    list->numElements = 0;
    list->userData = NULL;
    return object;
}

// A failed allocation fails the copy, so that a clone never silently loses
// user data; what was copied so far belongs to the destination.
static void *UserDataObjectCopy(void *destination, const void *source, GeInt32 offset,
                                GeInt32 size)
{
    // Whatever the destination held is destroyed first, so the copy replaces its list rather than
    // merging into it.
    UserDataObjectDestruct(destination, offset, size);
    const GpUserDataList *from = _gpUserDataList((void *)source, offset);
    GpUserDataList *to = _gpUserDataList(destination, offset);
    // An empty source leaves the destination empty and counts as success.
    if (from->numElements == 0)
        return destination;
    // GeCalloc makes every slot clear, so slots not yet copied when a failure stops the loop are
    // safe for the destination's destructor.
    to->userData = (GpUserDataArray *)GeCalloc((size_t)from->numElements,
                                               sizeof(GpUserDataArray), gpUSERDATAOBJECTHINT);
    if (!to->userData)
        return NULL;
    // The count is set before copying so that, after a failure, the destructor reaches every slot,
    // copied or still clear.
    to->numElements = from->numElements;
    for (GeInt32 i = 0; i < from->numElements; i++)
        if (!UserDataArrayCopy(&to->userData[i], &from->userData[i]))
            return NULL;
    return destination;
}

// Copies one slot deeply into a clear slot; FALSE when memory runs out.
static BOOL UserDataArrayCopy(GpUserDataArray *destination, const GpUserDataArray *source)
{
    // A clear source slot stays clear in the destination.
    if (!source->data)
        return TRUE;
    const size_t bytes =
        (size_t)GpUserDataGetFormatSize(source->format) * (size_t)source->numElements;
    void *data = GeMalloc(bytes, gpUSERDATAOBJECTHINT);
    if (!data)
        return FALSE;
    GeChar *name = _gpUserDataCopyString(source->name);
    if (source->name && !name)
    {
        GeFree(data);
        return FALSE;
    }
    destination->name = name;
    destination->format = source->format;
    destination->numElements = source->numElements;
    destination->data = data;
    // Int and real blocks copy bytewise. String blocks hold owned pointers, so each string is
    // copied separately.
    if (source->format != gpSTRINGUSERDATA)
    {
        memcpy(data, source->data, bytes);
        return TRUE;
    }
    // Zeroing first means a failure partway through leaves the later pointers null, and
    // _gpUserDataArrayFree skips them.
    memset(data, 0, bytes);
    GeChar *const *strings = (GeChar *const *)source->data;
    for (GeInt32 i = 0; i < source->numElements; i++)
    {
        ((GeChar **)data)[i] = _gpUserDataCopyString(strings[i]);
        if (strings[i] && !((GeChar **)data)[i])
            return FALSE;
    }
    return TRUE;
}

// Whether element index of the array exists and has the format asked for.
static BOOL ElementValid(const GpUserDataArray *userData, GeInt32 index, GpUserDataFormat format)
{
    GECHECK(userData, FALSE);
    GECHECK(index < userData->numElements, FALSE);
    GECHECK(0 <= index, FALSE);
    // Any requested format other than int or real is checked as a string request.
    if (format == gpINTUSERDATA)
        GECHECK(userData->format == gpINTUSERDATA, FALSE);
    else if (format == gpREALUSERDATA)
        GECHECK(userData->format == gpREALUSERDATA, FALSE);
    else
        GECHECK(userData->format == gpSTRINGUSERDATA, FALSE);
    return TRUE;
}
