// cscorepictures.h - the score screen's two kinds of picture: the
// first-place marker and one segment of a player's bar. Each only chooses
// its picture and layer; otherwise it is a plain interface picture.
#ifndef GAME_SRC_CSCOREPICTURES_H
#define GAME_SRC_CSCOREPICTURES_H

#include "render/baserender.h"

// "Score/1st.png" on layer 8, over the bars.
class CScoreFirst : public CBaseRender
{
public:
    bool Init() override;
};

// "Score/Score_One.png" on layer 7, tinted in its player's colour.
class CScoreBar : public CBaseRender
{
public:
    bool Init() override;
};

#endif
