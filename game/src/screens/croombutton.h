// croombutton.h - the room's round buttons: a picture with a hit radius in
// interface space whose click test reports a held button in every step and
// latches a click (with sound 15) at most once every 41 tests; the player
// slots, which a latched click takes or frees; the floating exit button
// with its caption; and the decoration laid over the room.
#ifndef GAME_SRC_CROOMBUTTON_H
#define GAME_SRC_CROOMBUTTON_H

#include "hud/cinterfacewidget.h"
#include "platform/wintypes.h"
#include "render/baserender.h"

class CRoomHelp;
struct GeTexture;

class CRoomButton : public CBaseRender
{
public:
    CRoomButton() : CRoomButton(true) {}
    ~CRoomButton() override = default;

    // Radius 50, nothing hovered, latched or counted.
    bool Init() override;
    // The test of one update step: true while the left button is held with
    // the pointer on the button. Every test counts 0.1 on the guard; a
    // report with the guard past 4.0 also latches a click and plays sound 15.
    bool IsClicked();
    bool IsHovered() const { return bHover != 0; }
    GeReal GetRadius() const { return fRadius; }

protected:
    // A button whose reports never latch.
    explicit CRoomButton(bool latches) : fRadius(0.0f), bHover(0), bClick(0), fGuard(0.0f), bLatches(latches) {}

    GeReal fRadius;
    BYTE bHover;
    BYTE bClick;
    GeReal fGuard;

private:
    bool bLatches;
};

// A player slot: "Room/Room.png" in layer 7. A latched click turns it
// between taken and free; free shows grey unless hovered, taken white.
class CRoomSlot : public CRoomButton
{
public:
    CRoomSlot() : bTaken(0) {}

    bool Init() override;
    bool Update() override;
    void SetTaken(bool taken) { bTaken = taken ? 1 : 0; }
    bool IsTaken() const { return bTaken != 0; }

private:
    BYTE bTaken;
};

// The exit button: a fruit picture that sways sideways and bobs up and
// down, shows the hover fruit and its caption while the pointer is on it,
// and, unlike the other buttons, never latches a click.
class CRoomExitButton : public CRoomButton
{
public:
    CRoomExitButton();
    ~CRoomExitButton() override = default;

    // Radius 66; the two fruit pictures from the texture cache; the caption.
    bool Init() override;
    void Destroy() override;
    // The caption 80 above, the picture for the hover state, then one step
    // of the bob and the sway.
    bool Update() override;
    // The caption only while hovered.
    void Render() override;

    CRoomHelp *GetHelp() const { return kHelp; }

private:
    GeReal fSway;
    GeReal fBob;
    GeReal fBobStep;
    GeTexture *kNormal;
    GeTexture *kHover;
    CRoomHelp *kHelp;
};

// The decoration drawn over the room's background.
class CRoomUpLayer : public CInterfaceWidget
{
public:
    CRoomUpLayer() : CInterfaceWidget("Room/UpLayer.png", 8) {}
};

#endif
