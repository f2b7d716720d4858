// ctileobject.h - the model planted on a taken tile: a tree, a stone or the
// special tile's dancing tree-folk. It grows from a third of its size to its
// full size (the tree-folk to 0.7) in about two seconds.
#ifndef GAME_SRC_CTILEOBJECT_H
#define GAME_SRC_CTILEOBJECT_H

#include "render/baserender.h"

class CTileObject : public CBaseRender
{
public:
    CTileObject() : bSpecial(0) {}
    ~CTileObject() override = default;

    // Starts at scale 0.3.
    bool Init() override;
    void Destroy() override { CBaseRender::Destroy(); }
    // One growth step: times 1.01 while below the limit, then the limit.
    bool Update() override;
    void Render() override { CBaseRender::Render(); }

    bool IsSpecial() const { return bSpecial != 0; }
    void SetSpecial(GeUInt8 special) { bSpecial = special; }

private:
    GeUInt8 bSpecial;
};

#endif
