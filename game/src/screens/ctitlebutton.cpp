// ctitlebutton.cpp - a title menu button: its leaves and caption, the swing
// of its fruit and the hit test against the pointer in interface space.
#include "screens/ctitlebutton.h"

#include "audio/csoundmanager.h"
#include "base/destroyanddelete.h"
#include "hud/interfacehit.h"
#include "screens/ctitleleaf.h"
#include "screens/ctitlepicture.h"

namespace
{
// The hover radius, copied into fRadius by Init; HitTest passes it to PointerWithin together with
// the button's x and y.
const float kRadius = 55.0f;
// Each hovered step adds fSwing to the roll, and the direction flips once the roll passes
// ±kSwingLimit. Starting from roll 0 the roll runs 3, 6, 9, 12, then flips and runs 9, 6, … down
// to -12, then back up. The roll overshoots the limit by up to one step.
const float kSwingStep = 3.0f;
const float kSwingLimit = 10.0f;
// The fruit is drawn under the leaves and the leaves under the caption, so a hovered caption shows
// over both.
const GeInt32 kFruitLayer = 9;
const GeInt32 kLeafLayer = 10;
const GeInt32 kCaptionLayer = 11;

// Where a leaf sits on its button. The roll is set once in Init. The dx and dy offsets from the
// button's position are applied again in every Update.
struct LeafPlace
{
    const char *picture;
    float roll;
    float dx;
    float dy;
};
const LeafPlace kLeafPlaces[CTitleButton::LEAF_COUNT] = {
    {"Title/Leaf_1.png", 40.0f, 20.0f, -50.0f}, {"Title/Leaf_1.png", 0.0f, 0.0f, -20.0f},
    {"Title/Leaf_1.png", -60.0f, -40.0f, -20.0f}, {"Title/Leaf_2.png", 0.0f, 0.0f, -10.0f},
    {"Title/Leaf_3.png", 0.0f, 0.0f, 20.0f}};
const float kCaptionRise = 80.0f;
} // namespace

// bHover stays 0 until HitTest first finds the pointer, so nothing falls and no caption shows
// before that.
CTitleButton::CTitleButton() : fRadius(0.0f), kLeaf{}, kLabel(nullptr), bHover(0), fSwing(0.0f)
{
}

bool CTitleButton::Init()
{
    CBaseRender::Init();
    fRadius = kRadius;
    bHover = 0;
    kLabel = new CTitleLabel();
    kLabel->Init();
    for (int i = 0; i < LEAF_COUNT; i++)
    {
        kLeaf[i] = new CTitleLeaf();
        kLeaf[i]->Init();
        kLeaf[i]->CreateInterfaceSprite(kLeafPlaces[i].picture);
        kLeaf[i]->SetLayer(kLeafLayer);
        kLeaf[i]->SetRoll(kLeafPlaces[i].roll);
    }
    fSwing = kSwingStep;
    return true;
}

void CTitleButton::Destroy()
{
    for (CTitleLeaf *&leaf : kLeaf)
    {
        DestroyAndDelete(leaf);
    }
    CBaseRender::Destroy();
    DestroyAndDelete(kLabel);
}

void CTitleButton::SetPictures(const char *fruit, const char *caption)
{
    CreateInterfaceSprite(fruit);
    SetLayer(kFruitLayer);
    kLabel->CreateInterfaceSprite(caption);
    kLabel->SetLayer(kCaptionLayer);
}

bool CTitleButton::Update()
{
    CBaseRender::Update();
    kLabel->Update();
    GeV3d at;
    GetPosition(&at);
    kLabel->SetPosition(at.x, at.y + kCaptionRise, at.z);
    for (int i = 0; i < LEAF_COUNT; i++)
    {
        kLeaf[i]->SetPosition(at.x + kLeafPlaces[i].dx, at.y + kLeafPlaces[i].dy, at.z);
        kLeaf[i]->Update();
        // StartFall is only called for a leaf that is not yet falling, and leaving the button does
        // not stop one that already is.
        if (!kLeaf[i]->IsFalling() && bHover)
        {
            kLeaf[i]->StartFall();
        }
    }
    return true;
}

void CTitleButton::Render()
{
    CBaseRender::Render();
    for (CTitleLeaf *leaf : kLeaf)
    {
        leaf->Render();
    }
    if (bHover == 1)
    {
        kLabel->Render();
    }
}

// The rustle is asked for in every hovered step; a sound still playing is
// not restarted.
bool CTitleButton::HitTest()
{
    GeV3d at;
    GetPosition(&at);
    if (!PointerWithin(at.x, at.y, fRadius))
    {
        // Off the button the caption hides at the next Render, and the fruit keeps the roll it
        // last had.
        bHover = 0;
        return false;
    }
    bHover = 1;
    SetRoll(GetRoll() + fSwing);
    CSoundManager *sounds = CSingleton<CSoundManager>::GetInstance();
    if (sounds)
    {
        sounds->Play(SOUND_SHAKE_FRUIT);
    }
    if (GetRoll() > kSwingLimit || GetRoll() < -kSwingLimit)
    {
        fSwing = -fSwing;
    }
    // Hovering alone swings the fruit and plays the rustle. Only a held left button makes this
    // step a click and adds the click sound.
    if (!PointerLeftDown())
    {
        return false;
    }
    if (sounds)
    {
        sounds->Play(SOUND_TITLE_CLICK);
    }
    return true;
}
