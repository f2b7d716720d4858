// cfruitclone.h - the fruit a character holds in its hand while aiming: one
// render object that shows the held model of the selected fruit's kind,
// hung under the current character's hand frame.
#ifndef GAME_SRC_CFRUITCLONE_H
#define GAME_SRC_CFRUITCLONE_H

#include "render/baserender.h"

class CFruitClone : public CBaseRender
{
public:
    CFruitClone();
    ~CFruitClone() override = default;

    // Loads the four held models; placed at its offset within the hand.
    bool Init() override;
    void Destroy() override { CBaseRender::Destroy(); }
    bool Update() override { return CBaseRender::Update(); }
    void Render() override { CBaseRender::Render(); }

    // Shows the kind's held model; false (nothing changes) for a kind
    // outside 1..4.
    bool SetKind(GeInt32 kind);
    GeFrame *GetFrame() const { return kFrame; }
    // Takes every held model's frame off the hand it hangs under, so that
    // no character's cached model owns one when it is freed.
    void DetachAll();

private:
    // Index 0 is unused: the table is read by FruitKind 1..4.
    GeInt32 iModel[5];
    GeFrame *kFrame;
};

#endif
