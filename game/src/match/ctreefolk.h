// ctreefolk.h - a player's tree-folk character: an animated model on its
// side of the board with five butterflies in the player's colour. It plays
// idle, walking, aiming and throwing animations (switching with a short
// blend), walks sideways along its side of the board within the turn's step
// allowance, and keeps the player's three fruit slots. The match drives it
// through its move state.
#ifndef GAME_SRC_CTREEFOLK_H
#define GAME_SRC_CTREEFOLK_H

#include "render/baserender.h"
#include "rules/whereabouts.h"

class CButterFly;

// What a character can hold and throw; 0 is an empty fruit slot.
enum FruitKind
{
    FRUIT_NONE = 0,
    FRUIT_NORMAL = 1,
    FRUIT_TERMINATE = 2,
    FRUIT_ABSORB = 3,
    FRUIT_STONE = 4
};

class CTreeFolk : public CBaseRender
{
public:
    enum
    {
        FRUIT_SLOTS = 3,
        BUTTERFLIES = 5,
        ANIMATION_SLOTS = 8,
        HAND_NODE_ID = 1058
    };

    // The movement states the match sets.
    enum MoveState
    {
        MOVE_IDLE = 0,
        MOVE_WALK_BACK = 1,
        MOVE_WALK_ON = 2,
        MOVE_AIM = 3,
        MOVE_THROW_LOW = 4,
        MOVE_THROW_HIGH = 5
    };

    // The animation slots.
    enum Animation
    {
        ANIM_WALK = 0,
        ANIM_STAY_BREATH = 1,
        ANIM_STAY_AROUND = 2,
        ANIM_READY_SHOOT = 3,
        ANIM_SHOOT_UNDER45 = 4,
        ANIM_SHOOT_OVER45 = 5,
        ANIM_DANCE = 6,
        ANIM_LOSE = 7
    };

    CTreeFolk();
    ~CTreeFolk() override = default;

    // The model must already be loaded with eight animation slots: reads the
    // animations, starts the breathing idle, makes the butterflies and finds
    // the hand. A model without the hand node shows no held fruit.
    bool Init() override;
    void Destroy() override;
    // The animation asked for, the butterflies at last step's position, then
    // this step's movement.
    bool Update() override;
    void Render() override;

    // Blends into the slot's animation unless it is already the current one.
    void PlayAnimation(GeInt32 slot);

    // A slot outside 0..2 reads as empty; writing one is ignored.
    GeInt32 GetFruitSlot(GeInt32 n) const;
    void SetFruitSlot(GeInt32 n, GeInt32 kind);
    GeInt32 GetSelectedSlot() const { return iSelectedSlot; }
    GeInt32 GetSelectedFruit() const { return iFruitSlot[iSelectedSlot]; }
    // Refused for a slot outside 0..2 or an empty one.
    void SelectSlot(GeInt32 n);
    // Refills the selected slot: Normal 50 in 100, Terminate 20, Stone 20,
    // Absorb 10.
    void RollFruit();

    void SetMoveState(GeInt32 state) { iMoveState = state; }
    GeInt32 GetMoveState() const { return iMoveState; }
    void SetAnimationIndex(GeInt32 slot) { iAnimation = slot; }
    GeInt32 GetAnimationIndex() const { return iAnimation; }
    // The side it walks on: the player slot's side of a board of that size.
    // A step that would leave the side (past its corner) is not taken. A
    // character given no side walks without bound.
    void SetSide(GeInt32 slot, GeInt32 boardSize)
    {
        iSideSlot = slot;
        iBoardSize = boardSize;
    }
    // The allowance to walk for the rest of the turn: the match gives a
    // full one at each turn's start, one more turn's walk from where the
    // others last knew the character to stand.
    void SetStep(GeReal allowance);
    GeReal GetStep() const { return fStep; }
    // Placed at (x, 0, z) by a relayed stand, which not every game may hear.
    void StandAt(GeReal x, GeReal z) { SetPosition(x, 0.0f, z); }
    // Placed at (x, 0, z) where every game sees it: at its side's middle
    // when the match begins, or by a relayed aim. Its walks count from here.
    void KnownAt(GeReal x, GeReal z);
    // Whether the character can come to stand at (x, z): on its side, and
    // within the walks of its turns since it was last known to stand. A
    // relayed place is taken only there.
    bool CanReach(GeReal x, GeReal z) const;
    void SetHoldFruit(GeUInt8 hold) { bHoldFruit = hold; }
    bool HoldsFruit() const { return bHoldFruit != 0; }
    GeFrame *GetHandFrame() const { return kHandFrame; }
    void SetBaseYaw(GeReal yaw) { fBaseYaw = yaw; }
    GeReal GetBaseYaw() const { return fBaseYaw; }
    CButterFly *GetButterFly(GeInt32 k) const { return k >= 0 && k < BUTTERFLIES ? kButterFly[k] : nullptr; }

private:
    void UpdateMovement();
    void UpdateButterFlies();
    // Walks one step along the side (-1 or +1 along vRight) while the
    // allowance lasts and the side reaches; the step sound plays either way.
    void Walk(const GeV3d &vRight, GeReal direction);
    // An even draw of the game's own generator looks around, an odd one breathes.
    static GeInt32 ChooseIdle();

    GeInt32 iAnimation;
    GeInt32 iMoveState;
    GeReal fStep;
    GeInt32 iFruitSlot[FRUIT_SLOTS];
    GeInt32 iSelectedSlot;
    GeReal fBaseYaw;
    CButterFly *kButterFly[BUTTERFLIES];
    GeFrame *kHandFrame;
    GeUInt8 bHoldFruit;
    GeInt32 iSideSlot; // -1: no side
    GeInt32 iBoardSize;
    Whereabouts kWhereabouts; // where the others know it stands
};

#endif
