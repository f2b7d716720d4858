// interfacehit.cpp - the distance from the pointer to an interface point,
// taken in single precision as the screens' hit tests compare it.
#include "hud/interfacehit.h"

#include <cmath>

#include "hud/cmousecursor.h"

namespace
{
const GeReal kHalfWidth = 400.0f;
const GeReal kHalfHeight = 300.0f;
} // namespace

bool PointerWithin(GeReal x, GeReal y, GeReal radius)
{
    CMouseCursor *cursor = CSingleton<CMouseCursor>::GetInstance();
    const POINT at = cursor ? cursor->GetPosition() : POINT{0, 0};
    const GeReal dx = x - (kHalfWidth - (GeReal)at.x);
    const GeReal dy = y - (kHalfHeight - (GeReal)at.y);
    return std::sqrt(dx * dx + dy * dy) < radius;
}

bool PointerLeftDown()
{
    CMouseCursor *cursor = CSingleton<CMouseCursor>::GetInstance();
    return cursor && cursor->IsLeftDown();
}
