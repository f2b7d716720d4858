// cfruitlauncher.h - holds the one fruit in flight: makes it from a throw,
// steps it each update step and deletes it when its flight is over. The
// match sees the turn's flight end when the launcher is empty.
#ifndef GAME_SRC_CFRUITLAUNCHER_H
#define GAME_SRC_CFRUITLAUNCHER_H

#include "common/csingleton.h"
#include "plcore/getypes.h"

class CFruit;

class CFruitLauncher : public CSingleton<CFruitLauncher>
{
public:
    CFruitLauncher() : kFruit(nullptr) {}
    ~CFruitLauncher() override = default;

    bool Init() { return true; }
    // A fruit of the kind at (x, y, z) with speed power in the direction of
    // angle (about x, negative upwards) and yaw, and the wind of windPower
    // from windDir (degrees). Ignored while a fruit flies and for a kind
    // outside 1..4.
    void Throw(GeInt32 kind, GeReal x, GeReal y, GeReal z, GeReal power, GeReal angle, GeReal yaw, GeInt32 owner,
               GeReal windDir, GeReal windPower);
    // One step of the fruit in flight, in a pass of frameTime seconds.
    bool Update(double frameTime);
    void Render();
    bool IsEmpty() const { return kFruit == nullptr; }
    CFruit *GetFruit() const { return kFruit; }
    void Destroy();

private:
    CFruit *kFruit;
};

#endif
