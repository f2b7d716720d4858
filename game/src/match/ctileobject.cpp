// ctileobject.cpp - a planted model's growth.
#include "match/ctileobject.h"

// Growth starts from a third of full size; SetSpecial afterwards only changes the limit that
// Update grows toward.
bool CTileObject::Init()
{
    CBaseRender::Init();
    SetScale(0.3f);
    bSpecial = 0;
    return true;
}

bool CTileObject::Update()
{
    CBaseRender::Update();
    const GeReal limit = bSpecial ? 0.7f : 1.0f;
    GeReal scale = GetScale();
    // From 0.3 at 1.01 a step, the limit 1.0 is reached in about 121 steps and 0.7 in about 85,
    // and the step that would pass it lands on the limit.
    SetScale(scale < limit ? scale * 1.01f : limit);
    return true;
}
