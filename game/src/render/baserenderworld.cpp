// baserenderworld.cpp - the level: read once from its world file (or an
// empty world when no file is named), lit by the game's one ambient light,
// with the camera put into it. A file that cannot be read is told on standard
// error and leaves the object without a world, so that a later load tries
// again.
#include "render/baserender.h"

#include "common/ge/cgehelpers.h"
#include "render/ccameramanager.h"
#include "render/cworld.h"
#include "world/baworldplugin.h"

namespace
{
const GeInt32 kAmbientLight = 2;
const GeUInt32 kLightAtomicsAndWorld = 3;
} // namespace

void CBaseRender::LoadWorld(const char *fileName)
{
    if (m_pWorld)
    {
        return;
    }
    m_iRenderKind = RENDER_WORLD;
    if (fileName)
    {
        m_pWorld = ReadWorldFile(fileName);
        if (m_pWorld == nullptr)
        {
            return;
        }
    }
    else
    {
        m_pWorld = CreateEmptyWorld();
    }
    if (CLightManager *lights = CSingleton<CLightManager>::GetInstance())
    {
        lights->CreateLight(kAmbientLight, GeRGBAReal{255.0f, 255.0f, 255.0f, 0.0f}, 0.0f, 0.0f,
                            kLightAtomicsAndWorld, nullptr);
    }
    CCameraManager *cameras = CSingleton<CCameraManager>::GetInstance();
    if (cameras && cameras->GetCamera())
    {
        cameras->GetCamera()->addToWorld(m_pWorld);
    }
}
