// baserenderquad.cpp - the quads of the pictures: a textured square of four
// prelit vertices and two triangles in a clump of its own, whose atomic
// hangs on a second frame that the draw places. A world or interface
// picture stands upright, as large as its texture in pixels, its u mirrored
// (the interface's x grows to the left); a sized quad lies in the x-z plane.
#include "render/baserender.h"

#include "geraster.h"
#include "getexture.h"
#include "render/ctexturecache.h"
#include "world/baatomic.h"
#include "world/bamateri.h"

namespace
{
// Prelit colours, normals, one texture-coordinate set.
const GeUInt32 kQuadFormat = 0x10018;
const GpTexCoords kSpriteTexCoords[4] = {{1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
const GpTexCoords kSizedTexCoords[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
const GeInt32 kSpriteLayer = 2;
const GeInt32 kInterfaceLayer = 5;
const GeInt32 kFlatLayer = 1;

GeTexture *FindTexture(const char *name)
{
    CTextureCache *cache = CSingleton<CTextureCache>::GetInstance();
    return cache ? cache->FindOrLoad(name, nullptr) : nullptr;
}
} // namespace

void CBaseRender::CreateSprite(const char *textureName)
{
    GeTexture *texture = FindTexture(textureName);
    GeRaster *raster = texture ? GeTextureGetRaster(texture) : nullptr;
    // Without the picture there is no size to build: nothing is drawn.
    if (raster == nullptr)
    {
        return;
    }
    GeReal w = (GeReal)GeRasterGetWidth(raster) / 2.0f;
    GeReal h = (GeReal)GeRasterGetHeight(raster) / 2.0f;
    const GeV3d corners[4] = {{-w, h, 0.0f}, {w, h, 0.0f}, {-w, -h, 0.0f}, {w, -h, 0.0f}};
    BuildQuad(texture, corners, kSpriteTexCoords);
    m_iLayer = kSpriteLayer;
    m_iRenderKind = RENDER_SPRITE;
}

void CBaseRender::CreateInterfaceSprite(const char *textureName)
{
    CreateSprite(textureName);
    if (m_iRenderKind == RENDER_SPRITE)
    {
        m_iLayer = kInterfaceLayer;
        m_iRenderKind = RENDER_INTERFACE;
    }
}

void CBaseRender::CreateSizedSprite(GeReal halfSize, const char *textureName)
{
    GeReal s = halfSize;
    const GeV3d corners[4] = {{-s, 0.0f, s}, {s, 0.0f, s}, {-s, 0.0f, -s}, {s, 0.0f, -s}};
    // A missing picture leaves the material untextured.
    BuildQuad(FindTexture(textureName), corners, kSizedTexCoords);
    m_iLayer = kFlatLayer;
    m_iRenderKind = RENDER_FLAT;
}

void CBaseRender::CreateSizedQuad(const char *textureName, GeReal halfSize)
{
    CreateSizedSprite(halfSize, textureName);
}

void CBaseRender::BuildQuad(GeTexture *texture, const GeV3d *corners, const GpTexCoords *texCoords)
{
    m_pGeometry = GpGeometryCreate(4, 2, kQuadFormat);
    m_pMaterial = GpMaterialCreate();
    if (m_pGeometry == nullptr || m_pMaterial == nullptr)
    {
        return;
    }
    GeV3d *vertices = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(m_pGeometry, 0));
    for (int i = 0; i < 4; ++i)
    {
        vertices[i] = corners[i];
    }
    GpGeometryLock(m_pGeometry, gpGEOMETRYLOCKALL);
    GpTriangle *triangles = GpGeometryGetTriangles(m_pGeometry);
    GpGeometryTriangleSetVertexIndices(m_pGeometry, &triangles[0], 0, 1, 2);
    GpGeometryTriangleSetVertexIndices(m_pGeometry, &triangles[1], 2, 1, 3);
    GpGeometryTriangleSetMaterial(m_pGeometry, &triangles[0], m_pMaterial);
    GpGeometryTriangleSetMaterial(m_pGeometry, &triangles[1], m_pMaterial);
    GeRGBA *colours = GpGeometryGetPreLightColors(m_pGeometry);
    for (int i = 0; i < 4; ++i)
    {
        colours[i] = m_kColor;
    }
    m_kAppliedColor = m_kColor;
    GpGeometryUnlock(m_pGeometry);

    m_pClump = GpClumpCreate();
    m_pFrame = GeFrameCreate();
    GpClumpSetFrame(m_pClump, m_pFrame);
    m_pAtomic = GpAtomicCreate();
    m_pAtomicFrame = GeFrameCreate();
    GpAtomicSetFrame(m_pAtomic, m_pAtomicFrame);
    GpAtomicSetGeometry(m_pAtomic, m_pGeometry, 1);
    GpClumpAddAtomic(m_pClump, m_pAtomic);

    GpTexCoords *uv = GpGeometryGetVertexTexCoords(m_pGeometry, 1);
    for (int i = 0; i < 4; ++i)
    {
        uv[i] = texCoords[i];
    }
    GpClumpForAllAtomics(m_pClump, SetAtomicTextureCallBack, texture);
}
