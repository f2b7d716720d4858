// ctitlepicture.h - the title screen's plain pictures: the sliding layers of
// the scene (sky, forest, big tree) and a button's caption. Each is an
// interface picture with nothing of its own beyond the drawing base.
#ifndef GAME_SRC_CTITLEPICTURE_H
#define GAME_SRC_CTITLEPICTURE_H

#include "render/baserender.h"

class CTitlePicture : public CBaseRender
{
};

class CTitleLabel : public CBaseRender
{
};

#endif
