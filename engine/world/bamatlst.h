// bamatlst.h - material lists: the growable array of material references
// that a geometry or a world owns; a triangle's material index is an index
// into it. Each slot holds one reference; one material may fill several
// slots. The list chunk (type 8) writes each distinct material once and lets
// later slots name an earlier slot holding the same material.
//
//   GpMaterialList list;
//   _gpMaterialListInitialize(&list);
//   GeInt32 slot = _gpMaterialListAppendMaterial(&list, material);  // + 1 ref
//   _gpMaterialListDeinitialize(&list);                             // releases
#ifndef BAMATLST_H
#define BAMATLST_H

#include "plcore/gestream.h"
#include "world/bamateri.h"

struct GpMaterialList
{
    GpMaterial **materials; // NULL while nothing was allocated
    GeInt32 numMaterials;
    GeInt32 space;          // slots allocated
};

GpMaterialList *_gpMaterialListInitialize(GpMaterialList *matList);
GpMaterialList *_gpMaterialListDeinitialize(GpMaterialList *matList);
GpMaterial **_gpMaterialListAlloc(GeUInt32 count);
GpMaterialList *_gpMaterialListCopy(GpMaterialList *matListOut, const GpMaterialList *matListIn);
GpMaterial *_gpMaterialListGetMaterial(const GpMaterialList *matList, GeInt32 matIndex);
GpMaterialList *_gpMaterialListSetSize(GpMaterialList *matList, GeInt32 size);
// The new slot, or -1 when the list cannot grow or the material's count is
// full.
GeInt32 _gpMaterialListAppendMaterial(GpMaterialList *matList, GpMaterial *material);
GeInt32 _gpMaterialListFindMaterialIndex(const GpMaterialList *matList,
                                         const GpMaterial *material);

GeUInt32 _gpMaterialListStreamGetSize(const GpMaterialList *matList);
const GpMaterialList *_gpMaterialListStreamWrite(const GpMaterialList *matList, GeStream *stream);
// Reads a list chunk's contents (the stream inside the chunk) into an empty
// list; on failure the list is left empty and NULL returned.
GpMaterialList *_gpMaterialListStreamRead(GeStream *stream, GpMaterialList *matList);

#endif
