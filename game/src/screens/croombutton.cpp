// croombutton.cpp - the room buttons' click test and the slots' and the
// exit button's steps.
#include "screens/croombutton.h"

#include <cmath>

#include "audio/csoundmanager.h"
#include "base/destroyanddelete.h"
#include "hud/interfacehit.h"
#include "render/ctexturecache.h"
#include "screens/croomhelp.h"

namespace
{
const GeReal kButtonRadius = 50.0f;
const GeReal kExitRadius = 66.0f;
// Summed in single precision, the guard passes 4.0 at the 41st test.
const GeReal kLatchGuard = 4.0f;
const GeRGBA kWhite = {255, 255, 255, 255};
const GeRGBA kFreeGrey = {100, 100, 100, 255};
const GeInt32 kSlotLayer = 7;
const GeReal kHelpAbove = 80.0f;
const GeReal kBobLimit = 10.0f;
const GeReal kSwayStep = 3.0f;

// Stop comes before Play, so a sound still running is ended before it is played again.
void RestartSound(int id)
{
    if (CSoundManager *sounds = CSingleton<CSoundManager>::GetInstance())
    {
        sounds->Stop(id);
        sounds->Play(id);
    }
}
} // namespace

bool CRoomButton::Init()
{
    CBaseRender::Init();
    fRadius = kButtonRadius;
    bHover = 0;
    bClick = 0;
    fGuard = 0.0f;
    return true;
}

bool CRoomButton::IsClicked()
{
    GeV3d at;
    GetPosition(&at);
    // Hover is cleared first, so it always reflects only this test and never a pointer that has
    // since moved away.
    bHover = 0;
    // The guard grows on every test, even with the pointer off the button, and is zeroed only by a
    // latch.
    fGuard += 0.1f;
    if (!PointerWithin(at.x, at.y, fRadius))
    {
        return false;
    }
    bHover = 1;
    if (!PointerLeftDown())
    {
        return false;
    }
    // Without latching, as for the exit button, a held press still returns true, but bClick stays
    // 0 and the guard is never reset.
    if (bLatches && fGuard > kLatchGuard)
    {
        RestartSound(SOUND_MOUSE_CURSOR);
        bClick = 1;
        fGuard = 0.0f;
    }
    return true;
}

bool CRoomSlot::Init()
{
    CRoomButton::Init();
    CreateInterfaceSprite("Room/Room.png");
    SetLayer(kSlotLayer);
    bTaken = 0;
    return true;
}

bool CRoomSlot::Update()
{
    CBaseRender::Update();
    // Each latched click is consumed once here, turning the slot between taken and free.
    if (bClick)
    {
        RestartSound(SOUND_MOUSE_CURSOR);
        bClick = 0;
        bTaken = !bTaken;
    }
    if (bTaken)
    {
        SetColor(kWhite);
    }
    else if (!bHover)
    {
        // A free slot under the pointer keeps whatever colour was set before this step.
        SetColor(kFreeGrey);
    }
    return true;
}

CRoomExitButton::CRoomExitButton()
    : CRoomButton(false), fSway(0.0f), fBob(0.0f), fBobStep(0.0f), kNormal(nullptr), kHover(nullptr), kHelp(nullptr)
{
}

bool CRoomExitButton::Init()
{
    CRoomButton::Init();
    fRadius = kExitRadius;
    fSway = 0.0f;
    fBob = kBobLimit;
    fBobStep = -0.5f;
    CTextureCache *textures = CSingleton<CTextureCache>::GetInstance();
    kNormal = textures ? textures->FindOrLoad("Fruit/Normal.png", nullptr) : nullptr;
    kHover = textures ? textures->FindOrLoad("Fruit/Terminate.png", nullptr) : nullptr;
    // The caption is owned here and freed in Destroy.
    kHelp = new CRoomHelp();
    kHelp->Init();
    return true;
}

void CRoomExitButton::Destroy()
{
    CBaseRender::Destroy();
    DestroyAndDelete(kHelp);
}

// The bob runs from 10 down to -10 and starts again at 10, so the button
// rises and falls over 41 steps and comes back to where it was.
bool CRoomExitButton::Update()
{
    CBaseRender::Update();
    GeV3d at;
    GetPosition(&at);
    kHelp->Update();
    kHelp->SetPosition(at.x, at.y + kHelpAbove, at.z);
    if (GetClump())
    {
        // The hover flag comes from the most recent IsClicked test.
        GpClumpForAllAtomics(GetClump(), SetAtomicTextureCallBack, bHover ? kHover : kNormal);
    }
    fBob += fBobStep;
    if (fBob > kBobLimit)
    {
        fBobStep = -fBobStep;
    }
    if (fBob < -kBobLimit)
    {
        fBob = kBobLimit;
    }
    // fBob is added to the current position, so it works as a velocity: one cycle's offsets (9.5
    // down to -10, then the reset's 10) sum to 0.
    at.y += fBob;
    fSway += kSwayStep;
    // Sway advances 3 degrees a step, so the cosine's 120-step sum is near zero and the sideways
    // drift returns close to its start.
    at.x = (GeReal)(at.x + 1.5 * std::cos(fSway * 3.14 / 180.0));
    SetPosition(at.x, at.y, at.z);
    return true;
}

void CRoomExitButton::Render()
{
    CBaseRender::Render();
    if (bHover)
    {
        kHelp->Render();
    }
}
