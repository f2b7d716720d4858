// cfruitlauncher.cpp - a throw's start velocity and wind, and the fruit's
// life.
#include "match/cfruitlauncher.h"

#include "match/cfruitkinds.h"
#include "plcore/gematrix.h"

namespace
{
const GeV3d kXAxis = {1.0f, 0.0f, 0.0f};
const GeV3d kYAxis = {0.0f, 1.0f, 0.0f};
const GeV3d kForward = {0.0f, 0.0f, 1.0f};
} // namespace

void CFruitLauncher::Throw(GeInt32 kind, GeReal x, GeReal y, GeReal z, GeReal power, GeReal angle, GeReal yaw,
                           GeInt32 owner, GeReal windDir, GeReal windPower)
{
    // Only one fruit flies at a time; a throw during a flight is dropped, not queued.
    if (kFruit)
    {
        return;
    }
    CFruit *fruit = CreateFruit(kind);
    if (fruit == nullptr)
    {
        return;
    }
    // Init comes before the setters, as the kind's model and shadow are made there.
    fruit->Init();
    fruit->SetPosition(x, y, z);
    fruit->SetKind(kind);
    fruit->SetYaw(yaw);
    fruit->SetOwner(owner);

    // Rotation about x by angle, then about y by yaw, turns forward (0, 0, 1) into the throw
    // direction; angle 0 and yaw 0 give velocity (0, 0, power).
    GeMatrix matrix;
    GeMatrixSetIdentity(&matrix);
    GeMatrixRotate(&matrix, &kXAxis, angle, geCOMBINEREPLACE);
    GeMatrixRotate(&matrix, &kYAxis, yaw, geCOMBINEPOSTCONCAT);
    GeV3d direction;
    GeV3dTransformVector(&direction, &kForward, &matrix);
    GeV3d velocity;
    GeV3dScale(&velocity, &direction, power);
    fruit->SetVelocity(velocity.x, velocity.y, velocity.z);

    GeMatrix windMatrix;
    GeMatrixSetIdentity(&windMatrix);
    GeMatrixRotate(&windMatrix, &kYAxis, windDir, geCOMBINEREPLACE);
    GeV3d windDirection;
    GeV3dTransformVector(&windDirection, &kForward, &windMatrix);
    GeV3d wind;
    // Wind power is scaled by ten: RollWind's largest 2.99 gives a wind of 29.9 along windDir.
    GeV3dScale(&wind, &windDirection, windPower * 10.0f);
    fruit->SetWind(wind.x, wind.y, wind.z);
    kFruit = fruit;
}

bool CFruitLauncher::Update(double frameTime)
{
    if (kFruit == nullptr)
    {
        return true;
    }
    // Set before the step, so a hit during it poses animated models by this pass's seconds.
    kFruit->SetFrameTime(frameTime);
    // A false step ends the flight: the fruit is torn down and the launcher empties, which Flight
    // takes as the flight's end.
    if (!kFruit->Update())
    {
        kFruit->Destroy();
        delete kFruit;
        kFruit = nullptr;
    }
    return true;
}

void CFruitLauncher::Render()
{
    if (kFruit)
    {
        kFruit->Render();
    }
}

void CFruitLauncher::Destroy()
{
    if (kFruit)
    {
        kFruit->Destroy();
        delete kFruit;
        kFruit = nullptr;
    }
}
