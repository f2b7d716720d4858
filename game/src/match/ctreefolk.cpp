// ctreefolk.cpp - the character's animations, movement, butterflies and
// fruit slots.
#include "match/ctreefolk.h"

#include <cstdlib>

#include "audio/csoundmanager.h"
#include "base/playerslots.h"
#include "common/gamerand.h"
#include "match/cbutterfly.h"
#include "match/playrequests.h"
#include "render/cclumpcache.h"
#include "rules/boardsides.h"

namespace
{
// Entry n is loaded into animation slot n, so this order must match the Animation enum from
// ANIM_WALK to ANIM_LOSE.
const char *const kAnimations[CTreeFolk::ANIMATION_SLOTS] = {
    "./Image/Animation/Walk.anm",          "./Image/Animation/Stay_Breath.anm",
    "./Image/Animation/Stay_Around.anm",   "./Image/Animation/Ready_Shoot.anm",
    "./Image/Animation/Shoot_Under45.anm", "./Image/Animation/Shoot_Over45.anm",
    "./Image/Animation/Dance.anm",         "./Image/Animation/Lose.anm"};

// Offsets in the character's own front frame; UpdateButterFlies turns them by the side rotation,
// so the swarm keeps its shape whichever side the character faces.
const GeV3d kButterFlyOffsets[CTreeFolk::BUTTERFLIES] = {
    {20.0f, 110.0f, 10.0f}, {-15.0f, 100.0f, 15.0f}, {-10.0f, 80.0f, 10.0f}, {10.0f, 95.0f, -15.0f}, {-25.0f, 85.0f, -10.0f}};

const GeV3d kYAxis = {0.0f, 1.0f, 0.0f};

// The rotation from the character's front to its side of the board.
void SideRotation(GeMatrix *matrix, GeReal baseYaw)
{
    GeMatrixSetIdentity(matrix);
    // With a base yaw of 90 this is the identity, so that side uses the front and butterfly
    // offsets as written.
    GeMatrixRotate(matrix, &kYAxis, baseYaw - 90.0f, geCOMBINEREPLACE);
}
} // namespace

// The turn begins with a full walk allowance, slots 0 and 1 holding normal fruit, slot 2 empty and
// slot 0 selected.
CTreeFolk::CTreeFolk()
    : iAnimation(0), iMoveState(MOVE_IDLE), fStep(kTurnStepAllowance),
      iFruitSlot{FRUIT_NORMAL, FRUIT_NORMAL, FRUIT_NONE}, iSelectedSlot(0), fBaseYaw(0.0f), kButterFly{},
      kHandFrame(nullptr), bHoldFruit(0), iSideSlot(-1), iBoardSize(0)
{
}

bool CTreeFolk::Init()
{
    CBaseRender::Init();
    CreateShadow(30.0f);
    for (GeInt32 slot = 0; slot < ANIMATION_SLOTS; ++slot)
    {
        LoadAnimation(kAnimations[slot], slot);
    }
    iAnimation = ANIM_STAY_BREATH;
    SetAnimation(iAnimation);
    // The butterflies belong to the character: made here and destroyed and deleted in Destroy.
    for (CButterFly *&butterFly : kButterFly)
    {
        butterFly = new CButterFly();
        butterFly->Init();
    }
    // Any missing link (no cache, no clump or no root frame) leaves kHandFrame null, and Init
    // still succeeds.
    CClumpCache *cache = CSingleton<CClumpCache>::GetInstance();
    GpClump *clump = cache ? cache->GetClump(GetModelIndex()) : nullptr;
    GeFrame *root = clump ? GpClumpGetFrame(clump) : nullptr;
    if (root)
    {
        // found starts null, so a search that matches no child leaves the hand unset.
        FrameSearch search = {HAND_NODE_ID, nullptr};
        GeFrameForAllChildren(root, FindFrameByIdCallBack, &search);
        kHandFrame = search.found;
    }
    return true;
}

void CTreeFolk::Destroy()
{
    CBaseRender::Destroy();
    for (CButterFly *&butterFly : kButterFly)
    {
        if (butterFly)
        {
            butterFly->Destroy();
            delete butterFly;
            butterFly = nullptr;
        }
    }
}

bool CTreeFolk::Update()
{
    CBaseRender::Update();
    PlayAnimation(iAnimation);
    UpdateButterFlies();
    // Movement runs after PlayAnimation, so an animation it picks here starts blending only on the
    // next Update.
    UpdateMovement();
    return true;
}

void CTreeFolk::Render()
{
    CBaseRender::Render();
    for (CButterFly *butterFly : kButterFly)
    {
        if (butterFly)
        {
            butterFly->Render();
        }
    }
}

void CTreeFolk::PlayAnimation(GeInt32 slot)
{
    // Asking for the playing slot every step does not restart it; only a change of slot resets the
    // ended flag and blends.
    if (IsCurrentAnimation(slot))
    {
        return;
    }
    SetAnimationEnded(false);
    // Play-once is cleared on every switch; MOVE_AIM sets it again in the same Update's movement,
    // after the switch.
    SetPlayOnce(false);
    BlendToAnimation(slot);
}

GeInt32 CTreeFolk::GetFruitSlot(GeInt32 n) const
{
    return n >= 0 && n < FRUIT_SLOTS ? iFruitSlot[n] : FRUIT_NONE;
}

void CTreeFolk::SetFruitSlot(GeInt32 n, GeInt32 kind)
{
    // Kinds outside FRUIT_NONE..FRUIT_STONE are ignored just like slots out of range.
    if (n >= 0 && n < FRUIT_SLOTS && kind >= FRUIT_NONE && kind <= FRUIT_STONE)
    {
        iFruitSlot[n] = kind;
    }
}

void CTreeFolk::SelectSlot(GeInt32 n)
{
    if (n >= 0 && n < FRUIT_SLOTS && iFruitSlot[n] != FRUIT_NONE)
    {
        iSelectedSlot = n;
    }
}

void CTreeFolk::RollFruit()
{
    // r is 0..99: below 50 normal, 50 to 69 terminate, 70 to 89 stone, 90 to 99 absorb; for
    // example r = 75 gives a stone.
    int r = rand() % 100;
    iFruitSlot[iSelectedSlot] = r < 50 ? FRUIT_NORMAL : r < 70 ? FRUIT_TERMINATE : r < 90 ? FRUIT_STONE : FRUIT_ABSORB;
}

void CTreeFolk::UpdateMovement()
{
    GeMatrix side;
    SideRotation(&side, fBaseYaw);
    const GeV3d front = {0.0f, 0.0f, 1.0f};
    GeV3d vRight;
    // vRight is the front axis turned onto the side: with base yaw 90 it stays (0, 0, 1), so
    // walking moves along z.
    GeV3dTransformVector(&vRight, &front, &side);
    // The yaw is reset to the base each step and Walk turns it only for a step actually taken, so
    // a character that stops faces its base yaw.
    SetYaw(fBaseYaw);
    switch (iMoveState)
    {
    case MOVE_IDLE:
        // A walk or throw animation left over from another state gives way to an idle at once.
        if (iAnimation != ANIM_STAY_BREATH && iAnimation != ANIM_STAY_AROUND)
        {
            iAnimation = ChooseIdle();
            SetAnimationEnded(false);
        }
        // An idle animation that played through makes way for a new one.
        if (IsAnimationEnded())
        {
            iAnimation = ChooseIdle();
            SetAnimationEnded(false);
        }
        break;
    case MOVE_WALK_BACK:
        Walk(vRight, -1.0f);
        break;
    case MOVE_WALK_ON:
        Walk(vRight, 1.0f);
        break;
    case MOVE_AIM:
        iAnimation = ANIM_READY_SHOOT;
        // Nothing here leaves MOVE_AIM; the ready pose holds until the match sets another state.
        SetPlayOnce(true);
        break;
    case MOVE_THROW_LOW:
    case MOVE_THROW_HIGH:
        iAnimation = iMoveState == MOVE_THROW_LOW ? ANIM_SHOOT_UNDER45 : ANIM_SHOOT_OVER45;
        // The state returns to idle only once the throw animation has played through.
        if (IsAnimationEnded())
        {
            iMoveState = MOVE_IDLE;
        }
        break;
    default:
        break;
    }
}

void CTreeFolk::Walk(const GeV3d &vRight, GeReal direction)
{
    PlaySoundEffect(SOUND_TREEFOLK_STEP);
    // Every call spends the cost, a step refused at the corner included; an allowance of three
    // step costs gives two steps, since the third leaves zero and is refused.
    fStep -= kWalkStepCost;
    if (!(fStep > 0.0f))
    {
        fStep = 0.0f;
        return;
    }
    GeV3d position;
    GetPosition(&position);
    // One unit per step along vRight: -1 walks back, +1 walks on.
    const GeV3d next = {position.x + direction * vRight.x, position.y + direction * vRight.y,
                        position.z + direction * vRight.z};
    // Past the corner of its side the step is spent standing still.
    if (iSideSlot >= 0 && !CanStandOnSide(iSideSlot, iBoardSize, next.x, next.z))
    {
        return;
    }
    // Faces along the walk: base yaw minus 90 when walking on, plus 90 when walking back.
    SetYaw(fBaseYaw - direction * 90.0f);
    iAnimation = ANIM_WALK;
    SetPosition(next.x, next.y, next.z);
}

void CTreeFolk::SetStep(GeReal allowance)
{
    fStep = allowance;
    // The whereabouts get the same allowance, keeping CanReach in step with what Walk may spend
    // this turn.
    kWhereabouts.BeginTurn(allowance);
}

void CTreeFolk::KnownAt(GeReal x, GeReal z)
{
    SetPosition(x, 0.0f, z);
    kWhereabouts.KnownAt(x, z);
}

bool CTreeFolk::CanReach(GeReal x, GeReal z) const
{
    // A character with no side is limited only by its whereabouts.
    return (iSideSlot < 0 || CanStandOnSide(iSideSlot, iBoardSize, x, z)) && kWhereabouts.CanReach(x, z);
}

void CTreeFolk::UpdateButterFlies()
{
    GeMatrix side;
    SideRotation(&side, fBaseYaw);
    GeV3d position;
    GetPosition(&position);
    GeRGBA color;
    // The colour is copied every step, so a change of the player's colour shows on the butterflies
    // at once.
    GetColor(&color);
    for (GeInt32 k = 0; k < BUTTERFLIES; ++k)
    {
        if (kButterFly[k] == nullptr)
        {
            continue;
        }
        GeV3d offset;
        GeV3dTransformVector(&offset, &kButterFlyOffsets[k], &side);
        kButterFly[k]->SetPosition(position.x + offset.x, position.y + offset.y, position.z + offset.z);
        kButterFly[k]->SetColor(color);
        kButterFly[k]->Update();
    }
}

GeInt32 CTreeFolk::ChooseIdle()
{
    // When an idle animation ends depends on this computer's frame times and
    // on when relayed moves arrive, so the choice stays off rand(), whose
    // draws (fruit refills) every client of a network match must share.
    return GameRand() % 2 == 0 ? ANIM_STAY_AROUND : ANIM_STAY_BREATH;
}
