// cturnmark.h - the mark that bobs above the character whose turn it is.
#ifndef GAME_SRC_CTURNMARK_H
#define GAME_SRC_CTURNMARK_H

#include "render/baserender.h"

class CTurnMark : public CBaseRender
{
public:
    CTurnMark() : fBob(0.0f) {}
    ~CTurnMark() override = default;

    bool Init() override;
    void Destroy() override { CBaseRender::Destroy(); }
    // Adds 7 cos(bob) to the height the player manager gave: one period
    // every 60 steps.
    bool Update() override;
    void Render() override { CBaseRender::Render(); }

    GeReal GetBob() const { return fBob; }

private:
    GeReal fBob;
};

#endif
