// cscorepictures.cpp - the marker's and the bar segment's pictures.
#include "screens/cscorepictures.h"

namespace
{
const GeInt32 kFirstLayer = 8;
const GeInt32 kBarLayer = 7;
} // namespace

bool CScoreFirst::Init()
{
    CBaseRender::Init();
    CreateInterfaceSprite("Score/1st.png");
    SetLayer(kFirstLayer);
    return true;
}

bool CScoreBar::Init()
{
    CBaseRender::Init();
    CreateInterfaceSprite("Score/Score_One.png");
    SetLayer(kBarLayer);
    return true;
}
