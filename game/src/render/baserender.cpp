// baserender.cpp - a render object's life: construction, queueing, the
// shadow that follows it, its draw (placement by kind, colour rewrite, pose)
// and its destruction. Quads are built in baserenderquad.cpp, models and
// animations in baserendermodel.cpp, the level in baserenderworld.cpp.
#include "render/baserender.h"

#include "render/ccameramanager.h"
#include "render/cclumpcache.h"
#include "render/crenderqueue.h"
#include "world/baatomic.h"
#include "world/bamateri.h"
#include "world/baworobj.h"

namespace
{
const GeV3d kXAxis = {1.0f, 0.0f, 0.0f};
const GeV3d kYAxis = {0.0f, 1.0f, 0.0f};
const GeV3d kZAxis = {0.0f, 0.0f, 1.0f};
// The shadow's height stays fixed at this value, whatever the owner's height.
const GeReal kShadowHeight = 1.0f;

// Renders one sector. Draw hands it to the frustum walk for a level.
GpWorldSector *RenderSector(GpWorldSector *sector, void *)
{
    GpWorldSectorRender(sector);
    return sector;
}

CGECamera *GameCamera()
{
    CCameraManager *manager = CSingleton<CCameraManager>::GetInstance();
    return manager ? manager->GetCamera() : nullptr;
}

// The camera's engine camera, or NULL before it exists.
GeCamera *GameEngineCamera()
{
    CGECamera *camera = GameCamera();
    return camera ? camera->getCamera() : nullptr;
}

// Models are shared out of the cache by index rather than owned, so Destroy only forgets
// m_iModelIndex. Returns NULL when there is no cache.
GpClump *CachedClump(GeInt32 index)
{
    CClumpCache *cache = CSingleton<CClumpCache>::GetInstance();
    return cache ? cache->GetClump(index) : nullptr;
}
} // namespace

// The wanted colour and the applied colour both start white, so RewriteColour leaves the quad
// alone until SetColor changes m_kColor.
CBaseRender::CBaseRender()
    : m_vPosition{0.0f, 0.0f, 0.0f}, m_fRotation{0.0f, 0.0f, 0.0f}, m_kColor{255, 255, 255, 255},
      m_kAppliedColor{255, 255, 255, 255}, m_fScale(1.0f), m_iLayer(0), m_iRenderKind(RENDER_NONE),
      m_pClump(nullptr), m_pWorld(nullptr), m_pGeometry(nullptr), m_pMaterial(nullptr), m_pFrame(nullptr),
      m_pAtomic(nullptr), m_pAtomicFrame(nullptr), m_iModelIndex(-1), m_pCurrentAnimation(nullptr),
      m_ppAnimations(nullptr), m_pHierarchy(nullptr), m_iAnimationCount(0), m_pBlendTarget(nullptr),
      m_pInterpolator(nullptr), m_fBlendDuration(0.0f), m_fBlendLeft(0.0f), m_fAnimationStep(0.01f),
      m_bPlayOnce(false), m_bAnimationEnded(false), m_pShadow(nullptr)
{
}

bool CBaseRender::Init()
{
    return true;
}

// The shadow runs its own update first. It is then placed under the owner's x and z at the fixed
// shadow height, so it follows the position the owner held at this call.
bool CBaseRender::Update()
{
    if (m_pShadow)
    {
        m_pShadow->Update();
        m_pShadow->SetPosition(m_vPosition.x, kShadowHeight, m_vPosition.z);
    }
    return true;
}

// Render draws nothing itself: it queues this object, then the shadow queues itself the same way,
// right after its owner.
void CBaseRender::Render()
{
    CRenderQueue *queue = CSingleton<CRenderQueue>::GetInstance();
    if (queue)
    {
        queue->Add(this);
    }
    if (m_pShadow)
    {
        m_pShadow->Render();
    }
}

void CBaseRender::Draw(double frameTime)
{
    // The frame and colour are rebuilt first, so the render that follows uses this frame's
    // rotation, position and colour.
    UpdateAnimation(frameTime);
    switch (m_iRenderKind)
    {
    case RENDER_WORLD:
    {
        GeCamera *camera = GameEngineCamera();
        // A level that failed to load has nothing to draw.
        if (m_pWorld && camera)
        {
            // Only the sectors inside the camera's frustum are rendered.
            GeCameraForAllSectorsInFrustum(camera, RenderSector, nullptr);
        }
        break;
    }
    case RENDER_SPRITE:
    case RENDER_INTERFACE:
    case RENDER_FLAT:
        if (m_pClump)
        {
            GpClumpRender(m_pClump);
        }
        break;
    case RENDER_MODEL:
    case RENDER_ANIMATED_MODEL:
        // Each Draw places the shared cached clump's frame just before rendering it. That lets
        // objects with the same model index be drawn at different places.
        if (GpClump *clump = CachedClump(m_iModelIndex))
        {
            GpClumpRender(clump);
        }
        break;
    default:
        break;
    }
}

void CBaseRender::Destroy()
{
    if (m_pWorld)
    {
        GpWorldDestroy(m_pWorld);
    }
    if (m_pGeometry)
    {
        GpGeometryDestroy(m_pGeometry);
    }
    if (m_pMaterial)
    {
        GpMaterialDestroy(m_pMaterial);
    }
    if (m_pClump)
    {
        GpClumpDestroy(m_pClump);
    }
    if (m_pAtomicFrame)
    {
        GeFrameDestroy(m_pAtomicFrame);
    }
    // Each animation is destroyed before the array that held them is deleted.
    if (m_ppAnimations)
    {
        for (GeInt32 i = 0; i < m_iAnimationCount; ++i)
        {
            if (m_ppAnimations[i])
            {
                GtAnimAnimationDestroy(m_ppAnimations[i]);
            }
        }
        delete[] m_ppAnimations;
    }
    if (m_pBlendTarget)
    {
        GtAnimInterpolatorDestroy(m_pBlendTarget);
    }
    if (m_pInterpolator)
    {
        GtAnimInterpolatorDestroy(m_pInterpolator);
    }
    // The shadow was allocated with new by CreateShadow, so it is destroyed and then deleted here.
    if (m_pShadow)
    {
        m_pShadow->Destroy();
        delete m_pShadow;
    }
    // Emptied, so that a later Destroy frees nothing twice and a new picture
    // can be built on the same object.
    m_iRenderKind = RENDER_NONE;
    m_pClump = nullptr;
    m_pWorld = nullptr;
    m_pGeometry = nullptr;
    m_pMaterial = nullptr;
    m_pFrame = nullptr;
    m_pAtomic = nullptr;
    m_pAtomicFrame = nullptr;
    m_iModelIndex = -1;
    m_pCurrentAnimation = nullptr;
    m_ppAnimations = nullptr;
    m_pHierarchy = nullptr;
    m_iAnimationCount = 0;
    m_pBlendTarget = nullptr;
    m_pInterpolator = nullptr;
    m_pShadow = nullptr;
}

GeV3d *CBaseRender::SetPosition(GeReal x, GeReal y, GeReal z)
{
    m_vPosition = GeV3d{x, y, z};
    // The pointer returned is to the member itself, not to a copy.
    return &m_vPosition;
}

GeV3d *CBaseRender::GetPosition(GeV3d *out) const
{
    *out = m_vPosition;
    return out;
}

GeRGBA *CBaseRender::GetColor(GeRGBA *out) const
{
    *out = m_kColor;
    return out;
}

void CBaseRender::CreateShadow(GeReal halfSize)
{
    // A second call keeps the first shadow and ignores halfSize.
    if (m_pShadow)
    {
        return;
    }
    m_pShadow = new CBaseRender();
    m_pShadow->Init();
    m_pShadow->CreateSizedQuad("Shadow.png", halfSize);
    // Alpha 150 is written into m_kColor before that colour is handed to the shadow.
    m_kColor.alpha = 150;
    m_pShadow->SetColor(m_kColor);
}

// Each kind's frame is rebuilt from identity: the first rotation replaces,
// every later operation post-concatenates.
void CBaseRender::UpdateAnimation(double frameTime)
{
    switch (m_iRenderKind)
    {
    // Rotations run X, then Y, then Z, then scale and translation, all through PlaceFrame.
    case RENDER_FLAT:
        if (m_pAtomicFrame)
        {
            GeMatrixSetIdentity(GeFrameGetMatrix(m_pAtomicFrame));
            GeFrameRotate(m_pAtomicFrame, &kXAxis, m_fRotation[0], geCOMBINEREPLACE);
            GeFrameRotate(m_pAtomicFrame, &kYAxis, m_fRotation[1], geCOMBINEPOSTCONCAT);
            GeFrameRotate(m_pAtomicFrame, &kZAxis, m_fRotation[2], geCOMBINEPOSTCONCAT);
            PlaceFrame(m_pAtomicFrame);
        }
        break;
    // The frame is added as a child of the camera's frame on each update, so it moves with the
    // camera. Only the Z rotation applies.
    case RENDER_INTERFACE:
        if (m_pAtomicFrame)
        {
            GeCamera *camera = GameEngineCamera();
            if (camera && GeCameraGetFrame(camera))
            {
                GeFrameAddChild(GeCameraGetFrame(camera), m_pAtomicFrame);
            }
            GeMatrixSetIdentity(GeFrameGetMatrix(m_pAtomicFrame));
            GeFrameRotate(m_pAtomicFrame, &kZAxis, m_fRotation[2], geCOMBINEREPLACE);
            PlaceFrame(m_pAtomicFrame);
        }
        break;
    // The object's own Z rotation comes first, then the camera's three angles. With no camera
    // every angle is 0, so only the Z rotation is left.
    case RENDER_SPRITE:
        if (m_pAtomicFrame)
        {
            static const GeReal kNoAngles[3] = {0.0f, 0.0f, 0.0f};
            CGECamera *camera = GameCamera();
            const GeReal *angles = camera ? camera->getAngles() : kNoAngles;
            GeMatrixSetIdentity(GeFrameGetMatrix(m_pAtomicFrame));
            GeFrameRotate(m_pAtomicFrame, &kZAxis, m_fRotation[2], geCOMBINEREPLACE);
            GeFrameRotate(m_pAtomicFrame, &kXAxis, angles[0], geCOMBINEPOSTCONCAT);
            GeFrameRotate(m_pAtomicFrame, &kYAxis, angles[1], geCOMBINEPOSTCONCAT);
            GeFrameRotate(m_pAtomicFrame, &kZAxis, angles[2], geCOMBINEPOSTCONCAT);
            PlaceFrame(m_pAtomicFrame);
        }
        break;
    case RENDER_MODEL:
    case RENDER_ANIMATED_MODEL:
    {
        GpClump *clump = CachedClump(m_iModelIndex);
        GeFrame *frame = clump ? GpClumpGetFrame(clump) : nullptr;
        if (frame == nullptr)
        {
            // With no cached clump or frame there is nothing to place.
            return;
        }
        GeMatrixSetIdentity(GeFrameGetMatrix(frame));
        GeFrameRotate(frame, &kXAxis, m_fRotation[0], geCOMBINEREPLACE);
        GeFrameRotate(frame, &kYAxis, m_fRotation[1], geCOMBINEPOSTCONCAT);
        GeFrameRotate(frame, &kZAxis, m_fRotation[2], geCOMBINEPOSTCONCAT);
        PlaceFrame(frame);
        if (m_iRenderKind == RENDER_ANIMATED_MODEL)
        {
            Animate(frameTime);
        }
        // Models return before RewriteColour, so only the three quad kinds ever have their colour
        // rewritten.
        return;
    }
    default:
        return;
    }
    // Reached only by the flat, interface and sprite kinds. It runs even when they have no frame.
    RewriteColour();
}

// Scale, then translate by the position, after the rotations.
void CBaseRender::PlaceFrame(GeFrame *frame)
{
    // The scale is uniform. For example, with scale 2 and position (3, 0, 5), the rotated point
    // (1, 0, 0) becomes (2, 0, 0) and then (5, 0, 5).
    GeV3d scale = {m_fScale, m_fScale, m_fScale};
    GeFrameScale(frame, &scale, geCOMBINEPOSTCONCAT);
    GeFrameTranslate(frame, &m_vPosition, geCOMBINEPOSTCONCAT);
}

// The quad's four vertex colours follow the wanted colour only when it has
// changed, so that an unchanged quad is not re-instanced.
void CBaseRender::RewriteColour()
{
    // Nothing happens without geometry or when all four channels already match the applied colour.
    if (m_pGeometry == nullptr || (m_kColor.red == m_kAppliedColor.red && m_kColor.green == m_kAppliedColor.green &&
                                   m_kColor.blue == m_kAppliedColor.blue && m_kColor.alpha == m_kAppliedColor.alpha))
    {
        return;
    }
    m_kAppliedColor = m_kColor;
    GpGeometryLock(m_pGeometry, gpGEOMETRYLOCKALL);
    GeRGBA *colours = GpGeometryGetPreLightColors(m_pGeometry);
    // A quad has four vertices, and each takes the same colour.
    for (int i = 0; i < 4; ++i)
    {
        colours[i] = m_kColor;
    }
    GpGeometryUnlock(m_pGeometry);
}

GeFrame *FindFrameByIdCallBack(GeFrame *frame, void *data)
{
    FrameSearch *search = static_cast<FrameSearch *>(data);
    // On a match the frame is stored in search->found and NULL is returned; the matched frame's
    // children are not searched.
    if (GpHAnimFrameGetID(frame) == search->nodeId)
    {
        search->found = frame;
        return nullptr;
    }
    // Without a match the search goes down into each child in turn, so the hierarchy below the
    // starting frame is walked depth first.
    GeFrameForAllChildren(frame, FindFrameByIdCallBack, data);
    return frame;
}
