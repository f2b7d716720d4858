// cfruitpanel.cpp - the fruit icons, the highlight's pulse and the slot
// panel's layout.
#include "hud/cfruitpanel.h"

#include "render/ctexturecache.h"

namespace
{
// The index is the fruit kind: 0 is the empty slot and 1..4 are the kinds. The order must match
// the kind values passed to SetKind.
const char *const kKindPictures[CFruitIcon::KIND_COUNT] = {"Fruit/Unknow.png", "Fruit/Normal.png",
                                                           "Fruit/Terminate.png", "Fruit/Absorb.png",
                                                           "Fruit/Stone.png"};
// Slot n sits at x 368 - 39n, so the three slots are at 368, 329 and 290, right to left.
const GeReal kSlotX = 368.0f;
const GeReal kSlotSpacing = 39.0f;
const GeReal kSlotY = -273.0f;
const GeReal kSlotScale = 0.4f;
const GeReal kLargeX = 325.0f;
const GeReal kLargeY = -190.0f;
} // namespace

CFruitIcon::CFruitIcon() : CInterfaceWidget("Fruit/Normal.png", 8), m_pTexture{}, m_iKind(0)
{
}

bool CFruitIcon::Init()
{
    CInterfaceWidget::Init();
    CTextureCache *cache = CSingleton<CTextureCache>::GetInstance();
    for (int kind = 0; kind < KIND_COUNT; ++kind)
    {
        // The textures are loaded once here. Without a cache they stay null, and SetKind would
        // then apply a null texture.
        m_pTexture[kind] = cache ? cache->FindOrLoad(kKindPictures[kind], nullptr) : nullptr;
    }
    return true;
}

void CFruitIcon::SetKind(GeInt32 kind)
{
    // An out-of-range kind returns early, so both the picture and m_iKind stay unchanged.
    if (kind < 0 || kind >= KIND_COUNT)
    {
        return;
    }
    m_iKind = kind;
    // The kind is recorded even when there is no clump yet.
    if (GetClump())
    {
        GpClumpForAllAtomics(GetClump(), SetAtomicTextureCallBack, m_pTexture[kind]);
    }
}

GeTexture *CFruitIcon::GetKindTexture(GeInt32 kind) const
{
    return kind >= 0 && kind < KIND_COUNT ? m_pTexture[kind] : nullptr;
}

bool CFruitSelect::Init()
{
    CInterfaceWidget::Init();
    m_fScaleFactor = 1.03f;
    return true;
}

// Roll drops 1 degree per step. The factor flips to 0.97 above 1.3 and back to 1.03 below 0.7.
// From 1.0, scale passes 1.3 after 9 steps (1.03^9 ≈ 1.305).
bool CFruitSelect::Update()
{
    SetRoll(GetRoll() - 1.0f);
    if (GetScale() > 1.3f)
    {
        m_fScaleFactor = 0.97f;
    }
    if (GetScale() < 0.7f)
    {
        m_fScaleFactor = 1.03f;
    }
    SetScale(GetScale() * m_fScaleFactor);
    return CBaseRender::Update();
}

CFruitSelectPanel::CFruitSelectPanel()
    : m_pLargeIcon(nullptr), m_pSlotIcon{}, m_pHighlight(nullptr), m_iSelectedSlot(0)
{
}

void CFruitSelectPanel::Create()
{
    for (CFruitIcon *&icon : m_pSlotIcon)
    {
        icon = new CFruitIcon();
        icon->Init();
    }
    m_pLargeIcon = new CFruitIcon();
    m_pLargeIcon->Init();
    m_pHighlight = new CFruitSelect();
    m_pHighlight->Init();
}

void CFruitSelectPanel::Destroy()
{
    // Each part is destroyed and then deleted. The pointers are nulled afterwards, so a second
    // Destroy finds nothing to free.
    CBaseRender *parts[] = {m_pHighlight, m_pLargeIcon, m_pSlotIcon[0], m_pSlotIcon[1], m_pSlotIcon[2]};
    for (CBaseRender *part : parts)
    {
        if (part)
        {
            part->Destroy();
            delete part;
        }
    }
    m_pHighlight = nullptr;
    m_pLargeIcon = nullptr;
    for (CFruitIcon *&icon : m_pSlotIcon)
    {
        icon = nullptr;
    }
}

void CFruitSelectPanel::Update()
{
    for (int n = 0; n < SLOTS; ++n)
    {
        if (m_pSlotIcon[n] == nullptr)
        {
            continue;
        }
        const GeReal x = kSlotX - kSlotSpacing * (GeReal)n;
        // The position and scale are set after Update, so they override whatever Update moved.
        m_pSlotIcon[n]->Update();
        m_pSlotIcon[n]->SetPosition(x, kSlotY, kInterfaceDepth);
        m_pSlotIcon[n]->SetScale(kSlotScale);
        // The highlight is updated and moved only when the selected slot is 0..2 and its icon
        // exists; otherwise it keeps its last place.
        if (n == m_iSelectedSlot && m_pHighlight)
        {
            m_pHighlight->Update();
            m_pHighlight->SetPosition(x, kSlotY, kInterfaceDepth);
        }
    }
    if (m_pLargeIcon)
    {
        m_pLargeIcon->Update();
        m_pLargeIcon->SetPosition(kLargeX, kLargeY, kInterfaceDepth);
        m_pLargeIcon->SetScale(1.0f);
    }
}

void CFruitSelectPanel::Render()
{
    // The highlight is drawn last, so it sits over the icons.
    for (CFruitIcon *icon : m_pSlotIcon)
    {
        if (icon)
        {
            icon->Render();
        }
    }
    if (m_pLargeIcon)
    {
        m_pLargeIcon->Render();
    }
    if (m_pHighlight)
    {
        m_pHighlight->Render();
    }
}

CFruitIcon *CFruitSelectPanel::GetSlotIcon(GeInt32 slot) const
{
    return slot >= 0 && slot < SLOTS ? m_pSlotIcon[slot] : nullptr;
}
