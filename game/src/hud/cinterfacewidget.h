// cinterfacewidget.h - the flat pictures of the in-game interface: each is
// an interface picture of its own file, drawn in its own layer above the
// match (higher layers over lower ones, one layer in queueing order).
#ifndef GAME_SRC_CINTERFACEWIDGET_H
#define GAME_SRC_CINTERFACEWIDGET_H

#include "render/baserender.h"

// The interface's pictures stand this far in front of the interface camera.
const GeReal kInterfaceDepth = 400.0f;

// A widget made, initialised and placed at (x, y) at the interface's depth.
template <class Widget>
Widget *MakeWidgetAt(GeReal x, GeReal y)
{
    Widget *widget = new Widget();
    widget->Init();
    widget->SetPosition(x, y, kInterfaceDepth);
    return widget;
}

// Destroys and deletes a widget made so, if any, and forgets it.
template <class Widget>
void ReleaseWidget(Widget *&widget)
{
    if (widget)
    {
        widget->Destroy();
        delete widget;
        widget = nullptr;
    }
}

// A picture made at Init from its file, in its layer.
class CInterfaceWidget : public CBaseRender
{
public:
    CInterfaceWidget(const char *picture, GeInt32 layer) : m_szPicture(picture), m_iWidgetLayer(layer) {}
    ~CInterfaceWidget() override = default;

    bool Init() override;

private:
    const char *m_szPicture;
    GeInt32 m_iWidgetLayer;
};

// The frame around the whole interface.
class CInterfaceOutLine : public CInterfaceWidget
{
public:
    CInterfaceOutLine() : CInterfaceWidget("InterFace/InterFace_OutLine.png", 7) {}
};

// The turn-time bar, slid to the right as the time runs out.
class CTimeGage : public CInterfaceWidget
{
public:
    CTimeGage() : CInterfaceWidget("InterFace/TimeGage.png", 6) {}
};

// The step-allowance gauge, turned as the allowance is used up.
class CMoveGage : public CInterfaceWidget
{
public:
    CMoveGage() : CInterfaceWidget("InterFace/MoveGage.png", 5) {}
};

// The foot marker at the gauge's tip.
class CMoveGageFoot : public CInterfaceWidget
{
public:
    CMoveGageFoot() : CInterfaceWidget("InterFace/MoveGage_Foot.png", 9) {}
};

// The wind arrow: turned to the wind seen from the player's side, as long
// as the wind is strong.
class CWind : public CInterfaceWidget
{
public:
    CWind() : CInterfaceWidget("InterFace/Wind.png", 8) {}
};

// The aim panel's direction scale, elevation scale, elevation marker and
// power segment.
class CAngleY : public CInterfaceWidget
{
public:
    CAngleY() : CInterfaceWidget("Interface/AngleY.png", 5) {}
};

class CAngleX : public CInterfaceWidget
{
public:
    CAngleX() : CInterfaceWidget("Interface/AngleX.png", 5) {}
};

class CSelectAngleX : public CInterfaceWidget
{
public:
    CSelectAngleX() : CInterfaceWidget("Interface/Select_AngleX.png", 5) {}
};

class CPowerOne : public CInterfaceWidget
{
public:
    CPowerOne() : CInterfaceWidget("Interface/Power_One.png", 5) {}
};

// One tile of the mini-map, in its tile's colour, a little transparent.
class CMiniMap : public CInterfaceWidget
{
public:
    CMiniMap() : CInterfaceWidget("InterFace/MiniMap.png", 5) {}

    // Sets the colour's alpha to 200 after the base step.
    bool Update() override;
};

class CWorldTimerNeedle : public CInterfaceWidget
{
public:
    CWorldTimerNeedle() : CInterfaceWidget("InterFace/WorldTimer_Needle.png", 9) {}
};

// The match-clock dial with its needle; one turn of the needle is the
// whole match time.
class CWorldTimer : public CInterfaceWidget
{
public:
    CWorldTimer() : CInterfaceWidget("InterFace/WorldTimer.png", 8), m_pNeedle(nullptr) {}
    ~CWorldTimer() override = default;

    bool Init() override;
    void Destroy() override;
    bool Update() override;
    void Render() override;

    // The needle turned by the share of the hour the clock has run.
    void SetTime(GeReal worldTime);
    CWorldTimerNeedle *GetNeedle() const { return m_pNeedle; }

private:
    CWorldTimerNeedle *m_pNeedle;
};

#endif
