// cfruitpanel.h - the fruit slots on the interface: three small icons of
// the character's fruit slots, a pulsing, turning highlight on the
// selected one, and the selected fruit shown large.
#ifndef GAME_SRC_CFRUITPANEL_H
#define GAME_SRC_CFRUITPANEL_H

#include "hud/cinterfacewidget.h"

struct GeTexture;

// A fruit picture that shows the picture of any fruit kind.
class CFruitIcon : public CInterfaceWidget
{
public:
    enum
    {
        KIND_COUNT = 5 // the empty slot and the four fruit kinds
    };

    CFruitIcon();
    ~CFruitIcon() override = default;

    // The picture, then the five kinds' textures from the texture cache.
    bool Init() override;
    // Shows the kind's picture (0 is the empty slot). Kinds outside 0..4
    // are refused: the icon keeps what it shows.
    void SetKind(GeInt32 kind);
    GeInt32 GetKind() const { return m_iKind; }
    GeTexture *GetKindTexture(GeInt32 kind) const;

private:
    GeTexture *m_pTexture[KIND_COUNT];
    GeInt32 m_iKind;
};

// The highlight: turns a degree a step and swells between 0.7 and 1.3.
class CFruitSelect : public CInterfaceWidget
{
public:
    CFruitSelect() : CInterfaceWidget("Fruit/FruitSelect.png", 9), m_fScaleFactor(1.03f) {}
    ~CFruitSelect() override = default;

    bool Init() override;
    bool Update() override;

private:
    GeReal m_fScaleFactor;
};

class CFruitSelectPanel
{
public:
    enum
    {
        SLOTS = 3
    };

    CFruitSelectPanel();

    void Create();
    void Destroy();
    // Places the slot icons along the bottom, the highlight on the
    // selected one and the large icon above them.
    void Update();
    void Render();
    void SetSelectedSlot(GeInt32 slot) { m_iSelectedSlot = slot; }
    // NULL for a slot outside 0..2.
    CFruitIcon *GetSlotIcon(GeInt32 slot) const;
    CFruitIcon *GetSelectedIcon() const { return m_pLargeIcon; }
    CFruitSelect *GetHighlight() const { return m_pHighlight; }

private:
    CFruitIcon *m_pLargeIcon;
    CFruitIcon *m_pSlotIcon[SLOTS];
    CFruitSelect *m_pHighlight;
    GeInt32 m_iSelectedSlot;
};

#endif
