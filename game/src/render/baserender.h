// baserender.h - the base of everything the game draws: a picture in the
// world or on the interface, a flat quad, a static or animated model from
// the model cache, a shadow, or the level. It keeps the placement (position,
// angles, uniform scale), the colour and the render-queue layer. Render only
// queues the object; the queue later calls Draw in layer order, which writes
// the placement (and, for animated models, the pose) into the engine frame
// the object draws with and renders it.
//
// Models are shared: every object of one model draws the model cache's one
// clump, so each draw first overwrites the clump's frame and hierarchy.
#ifndef GAME_SRC_BASERENDER_H
#define GAME_SRC_BASERENDER_H

#include "common/ge/cgehelpers.h" // SetAtomicTextureCallBack, for the render objects
#include "plcore/gecolor.h"
#include "plcore/gevector.h"
#include "plugin/hanim/gphanim.h"
#include "tool/anim/gtanim.h"
#include "world/baclump.h"
#include "world/baworld.h"

struct GeTexture;

enum RenderKind
{
    RENDER_NONE = 0,
    RENDER_SPRITE = 2,          // a picture in the world, facing the camera
    RENDER_INTERFACE = 3,       // a picture hung under the camera's frame
    RENDER_MODEL = 4,           // a cached model
    RENDER_ANIMATED_MODEL = 5,  // a cached model with its own pose
    RENDER_FLAT = 6,            // a quad lying in the x-z plane
    RENDER_WORLD = 8            // the level's sectors in the camera's view
};

class CBaseRender
{
public:
    CBaseRender();
    virtual ~CBaseRender() = default;

    // Returns true. Callers call it right after construction.
    virtual bool Init();
    // Frees everything the object made; called once, right before delete.
    virtual void Destroy();
    // Keeps the shadow under the object.
    virtual bool Update();
    // Queues the object, then its shadow right behind it.
    virtual void Render();

    // Placement, pose and drawing; the render queue calls it with the
    // seconds of the frame, which an animated model's pose advances by.
    void Draw(double frameTime);

    GeV3d *SetPosition(GeReal x, GeReal y, GeReal z);
    GeV3d *GetPosition(GeV3d *out) const;
    void SetScale(GeReal scale) { m_fScale = scale; }
    GeReal GetScale() const { return m_fScale; }
    // Takes effect on a quad at its next draw.
    void SetColor(GeRGBA color) { m_kColor = color; }
    GeRGBA *GetColor(GeRGBA *out) const;
    void SetLayer(GeInt32 layer) { m_iLayer = layer; }
    GeInt32 GetLayer() const { return m_iLayer; }
    void SetYaw(GeReal degrees) { m_fRotation[1] = degrees; }
    GeReal GetYaw() const { return m_fRotation[1]; }
    void SetRoll(GeReal degrees) { m_fRotation[2] = degrees; }
    GeReal GetRoll() const { return m_fRotation[2]; }
    void SetPlayOnce(bool playOnce) { m_bPlayOnce = playOnce; }
    void SetAnimationEnded(bool ended) { m_bAnimationEnded = ended; }
    bool IsAnimationEnded() const { return m_bAnimationEnded; }
    GpWorld *GetWorld() const { return m_pWorld; }
    GeInt32 GetRenderKind() const { return m_iRenderKind; }
    GeInt32 GetModelIndex() const { return m_iModelIndex; }
    GpClump *GetClump() const { return m_pClump; }
    GeFrame *GetAtomicFrame() const { return m_pAtomicFrame; }
    GpGeometry *GetGeometry() const { return m_pGeometry; }
    CBaseRender *GetShadow() const { return m_pShadow; }
    GtAnimInterpolator *GetInterpolator() const { return m_pInterpolator; }
    GpHAnimHierarchy *GetHierarchy() const { return m_pHierarchy; }

    // A picture as large as its texture in pixels, in the world (layer 2).
    // A texture that cannot be read builds nothing: the object stays kind 0.
    void CreateSprite(const char *textureName);
    // The same picture on the interface (layer 5).
    void CreateInterfaceSprite(const char *textureName);
    // A square of the half size lying in the x-z plane (layer 1).
    void CreateSizedSprite(GeReal halfSize, const char *textureName);
    void CreateSizedQuad(const char *textureName, GeReal halfSize);
    // A "Shadow.png" square under the object, drawn at alpha 150.
    void CreateShadow(GeReal halfSize);
    // A cached model; an unreadable one leaves index -1 (nothing is drawn).
    void LoadClump(const char *fileName);
    // A cached model with its own animation player and slotCount slots. A
    // model without a hierarchy draws unanimated.
    void LoadAnimatedClump(const char *fileName, GeInt32 slotCount);
    void LoadAnimation(const char *fileName, GeInt32 slot);
    void SetAnimation(GeInt32 slot);
    // The level from a world file, or an empty ±640 world without a name;
    // with its ambient light and the camera put into it.
    void LoadWorld(const char *fileName);
    // True when the sphere touches a triangle of the object's cached model,
    // placed and posed as for a draw: an animation advances once more, by
    // the frame time given.
    bool IntersectSphere(GeReal x, GeReal y, GeReal z, GeReal radius, double frameTime);
    static GtAnimInterpolator *AnimEndCallBack(GtAnimInterpolator *interpolator, void *data);

protected:
    // Placement for the kind, colour rewrite and, for kind 5, the pose
    // advanced by its share of the frame time.
    void UpdateAnimation(double frameTime);
    // A switch to the slot's animation blended over 0.01 s, from the
    // current pose (the characters' animation change).
    void BlendToAnimation(GeInt32 slot);
    // Whether the slot's animation is the one last chosen or blended to.
    bool IsCurrentAnimation(GeInt32 slot) const;
    // Shows another cached model from now on (the held fruit's kinds).
    void UseCachedModel(GeInt32 index);

private:
    void BuildQuad(GeTexture *texture, const GeV3d *corners, const GpTexCoords *texCoords);
    void PlaceFrame(GeFrame *frame);
    void RewriteColour();
    void Animate(double frameTime);
    bool HasSlot(GeInt32 slot) const;

    GeV3d m_vPosition;
    GeReal m_fRotation[3];
    GeRGBA m_kColor;
    GeRGBA m_kAppliedColor;
    GeReal m_fScale;
    GeInt32 m_iLayer;
    GeInt32 m_iRenderKind;
    GpClump *m_pClump;
    GpWorld *m_pWorld;
    GpGeometry *m_pGeometry;
    GpMaterial *m_pMaterial;
    GeFrame *m_pFrame;
    GpAtomic *m_pAtomic;
    GeFrame *m_pAtomicFrame;
    GeInt32 m_iModelIndex;
    GtAnimAnimation *m_pCurrentAnimation;
    GtAnimAnimation **m_ppAnimations;
    GpHAnimHierarchy *m_pHierarchy;
    GeInt32 m_iAnimationCount;
    GtAnimInterpolator *m_pBlendTarget;
    GtAnimInterpolator *m_pInterpolator;
    GeReal m_fBlendDuration;
    GeReal m_fBlendLeft;
    GeReal m_fAnimationStep;
    bool m_bPlayOnce;
    bool m_bAnimationEnded;
    CBaseRender *m_pShadow;
};

// For GeFrameForAllChildren: finds the frame whose animation node id is the
// record's id, searching children depth first.
struct FrameSearch
{
    GeInt32 nodeId;
    GeFrame *found;
};
GeFrame *FindFrameByIdCallBack(GeFrame *frame, void *search);

#endif
