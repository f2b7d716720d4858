// cworld.h - the world holder: the one render object that holds the level
// for the whole run (read by the first loading screen, drawn in the match
// only), and the light manager with the game's one ambient light.
#ifndef GAME_SRC_CWORLD_H
#define GAME_SRC_CWORLD_H

#include "common/csingleton.h"
#include "render/baserender.h"
#include "world/balight.h"

class CWorld : public CBaseRender, public CSingleton<CWorld>
{
public:
    CWorld() = default;
    ~CWorld() override = default;

    bool Init() override { return CBaseRender::Init(); }
    void Destroy() override { CBaseRender::Destroy(); }
    bool Update() override { return CBaseRender::Update(); }
    void Render() override { CBaseRender::Render(); }

    // The engine's world operations on the held level (no caller in the
    // game); without a level they report and do nothing.
    void AddClump(GpClump *clump);
    void RemoveClump(GpClump *clump);
    void AddLight(GpLight *light);
    void RemoveLight(GpLight *light);
};

class CLightManager : public CSingleton<CLightManager>
{
public:
    enum
    {
        MAX_LIGHTS = 10
    };

    CLightManager();
    ~CLightManager() override = default;

    bool Init();
    // A light of the kind put into the held world; an 11th is refused.
    void CreateLight(GeInt32 kind, GeRGBAReal colour, GeReal radius, GeReal coneAngle, GeUInt32 flags,
                     GeFrame *frame);
    void Destroy();
    GeInt32 GetCount() const { return m_iCount; }
    GpLight *GetLight(GeInt32 index) const { return m_pLights[index]; }

private:
    GeInt32 m_iCount;
    GpLight *m_pLights[MAX_LIGHTS];
};

#endif
