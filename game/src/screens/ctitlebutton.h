// ctitlebutton.h - a menu button of the title screen: a fruit picture with
// five leaves and a caption. While the pointer lies within its radius the
// fruit swings, a rustle plays every step, the leaves start to fall and the
// caption shows; a held left button over it is a click in every such step.
#ifndef GAME_SRC_CTITLEBUTTON_H
#define GAME_SRC_CTITLEBUTTON_H

#include "render/baserender.h"

class CTitleLabel;
class CTitleLeaf;

class CTitleButton : public CBaseRender
{
public:
    enum
    {
        LEAF_COUNT = 5
    };

    CTitleButton();
    ~CTitleButton() override = default;

    // The caption object and the five leaves with their pictures; the fruit
    // and caption pictures come from SetPictures.
    bool Init() override;
    void Destroy() override;
    // Places the caption and the leaves around the button and updates them;
    // a leaf starts to fall in the step after the pointer first touched the
    // button.
    bool Update() override;
    // The fruit, the leaves, and the caption while hovered.
    void Render() override;

    void SetPictures(const char *fruit, const char *caption);
    // Once per update step, after Update: true for a click.
    bool HitTest();

    bool IsHovered() const { return bHover != 0; }
    float GetSwing() const { return fSwing; }
    float GetRadius() const { return fRadius; }
    CTitleLeaf *GetLeaf(int index) const { return kLeaf[index]; }
    CTitleLabel *GetLabel() const { return kLabel; }

private:
    float fRadius;
    CTitleLeaf *kLeaf[LEAF_COUNT];
    CTitleLabel *kLabel;
    GeUInt8 bHover;
    float fSwing;
};

#endif
