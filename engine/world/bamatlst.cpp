// bamatlst.cpp - material lists: slots, growth, copies and searches.
#include "world/bamatlst.h"

#include <cstring>

#include "world/baworlderr.h"
#include "world/baworldplugin.h"

// Slots added when an append finds the array full.
#define gpMATERIALLISTGROWTH 20
#define gpMATERIALLISTHINT (geMEMHINTGROWABLE | geMEMHINTOBJECT | gpID_MATLIST)

// An empty list allocates nothing; the first append or SetSize allocates the array.
GpMaterialList *_gpMaterialListInitialize(GpMaterialList *matList)
{
    GECHECK(matList, NULL);
    matList->materials = NULL;
    matList->numMaterials = 0;
    matList->space = 0;
    return matList;
}

// Releases one reference per slot, so a material filling three slots is released three times,
// matching the three references taken.
GpMaterialList *_gpMaterialListDeinitialize(GpMaterialList *matList)
{
    GECHECK(matList, NULL);
    if (matList->materials)
    {
        for (GeInt32 i = 0; i < matList->numMaterials; i++)
        {
            GpMaterialDestroy(matList->materials[i]);
            matList->materials[i] = NULL;
        }
        GeFree(matList->materials);
        matList->materials = NULL;
    }
    matList->numMaterials = 0;
    matList->space = 0;
    return matList;
}

// Only allocates the array; the caller fills it and sets the counts. On failure the error carries
// the byte size.
GpMaterial **_gpMaterialListAlloc(GeUInt32 count)
{
    size_t bytes = sizeof(GpMaterial *) * (size_t)count;
    GpMaterial **materials = (GpMaterial **)GeMalloc(bytes, gpMATERIALLISTHINT);
    if (!materials)
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
    return materials;
}

// The copy gets the same count and space as the source, and one new reference per filled slot; the
// unused slots are set to NULL.
GpMaterialList *_gpMaterialListCopy(GpMaterialList *matListOut, const GpMaterialList *matListIn)
{
    GECHECK(matListOut, NULL);
    GECHECK(matListIn, NULL);
    matListOut->numMaterials = matListIn->numMaterials;
    matListOut->space = matListIn->space;
    matListOut->materials = NULL;
    if (!matListIn->materials)
        return matListOut;

    GpMaterial **materials = _gpMaterialListAlloc((GeUInt32)matListIn->space);
    if (!materials)
        return NULL; // counts without an array: deinitialising it releases nothing
    for (GeInt32 i = 0; i < matListIn->numMaterials; i++)
    {
        materials[i] = GpMaterialAddRef(matListIn->materials[i]);
        if (!materials[i])
        {
            // A material whose count is full: the copy takes nothing.
            while (i-- > 0)
                GpMaterialDestroy(materials[i]);
            GeFree(materials);
            return NULL;
        }
    }
    for (GeInt32 i = matListIn->numMaterials; i < matListIn->space; i++)
        materials[i] = NULL;
    matListOut->materials = materials;
    return matListOut;
}

GpMaterial *_gpMaterialListGetMaterial(const GpMaterialList *matList, GeInt32 matIndex)
{
    GECHECK(matList, NULL);
    // Indexes at or beyond numMaterials are refused, even when space is larger.
    GECHECK(matIndex >= 0 && matIndex < matList->numMaterials, NULL);
    return matList->materials[matIndex];
}

GpMaterialList *_gpMaterialListSetSize(GpMaterialList *matList, GeInt32 size)
{
    GECHECK(matList, NULL);
    GECHECK(size > 0, NULL);
    // Only grows: a request no larger than space returns the list unchanged, and the filled slots
    // keep their contents.
    if (matList->space >= size)
        return matList;
    size_t bytes = sizeof(GpMaterial *) * (size_t)size;
    GpMaterial **materials =
        matList->materials
            ? (GpMaterial **)GeRealloc(matList->materials, bytes, gpMATERIALLISTHINT)
            : (GpMaterial **)GeMalloc(bytes, gpMATERIALLISTHINT);
    if (!materials)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    matList->materials = materials;
    matList->space = size;
    return matList;
}

GeInt32 _gpMaterialListAppendMaterial(GpMaterialList *matList, GpMaterial *material)
{
    GECHECK(matList, -1);
    GECHECK(material, -1);
    // A full list grows by 20 slots: space 20 with 20 materials becomes 40.
    if (matList->numMaterials >= matList->space &&
        !_gpMaterialListSetSize(matList, matList->space + gpMATERIALLISTGROWTH))
        return -1;
    // The reference is taken after the growth, so a refused material leaves the array larger but
    // the count unchanged.
    if (!GpMaterialAddRef(material))
        return -1;
    matList->materials[matList->numMaterials] = material;
    // Returns the index before the increment, so the first append returns slot 0.
    return matList->numMaterials++;
}

GeInt32 _gpMaterialListFindMaterialIndex(const GpMaterialList *matList,
                                         const GpMaterial *material)
{
    GECHECK(matList, -1);
    GEASSERT(material);
    // From the last slot down: the last slot holding the material wins.
    for (GeInt32 i = matList->numMaterials - 1; i >= 0; i--)
    {
        if (matList->materials[i] == material)
            return i;
    }
    return -1;
}
