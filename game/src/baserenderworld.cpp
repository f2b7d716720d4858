// baserenderworld.cpp - the level: read once from its world file (or an
// empty world when no file is named), lit by the game's one ambient light,
// with the camera put into it. A file that cannot be read is told on standard
// error and leaves the object without a world, so that a later load tries
// again.
#include "src/baserender.h"

#include "plcore/gechunk.h"
#include "plcore/gestream.h"
#include "src/cacheerror.h"
#include "src/ccameramanager.h"
#include "src/cworld.h"
#include "world/babinwor.h"
#include "world/baworldplugin.h"

namespace
{
const GeReal kEmptyWorldHalfSize = 640.0f;
const GeInt32 kAmbientLight = 2;
const GeUInt32 kLightAtomicsAndWorld = 3;
} // namespace

// A level that cannot be read is told on standard error: the match would
// otherwise play unlit and without ground, without a word.
GpWorld *ReadWorldFile(const char *fileName)
{
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, fileName);
    if (stream == nullptr)
    {
        CacheReportRefused("level", fileName, "the file cannot be opened");
        return nullptr;
    }
    GpWorld *world = nullptr;
    CacheClearEngineError();
    if (!GeStreamFindChunk(stream, gpID_WORLD, NULL, NULL))
    {
        CacheReportRefused("level", fileName, "the file holds no world");
    }
    else if ((world = GpWorldStreamRead(stream)) == nullptr)
    {
        CacheReportUnreadable("level", fileName);
    }
    GeStreamClose(stream, NULL);
    return world;
}

GpWorld *CreateEmptyWorld()
{
    const GeBBox box = {{kEmptyWorldHalfSize, kEmptyWorldHalfSize, kEmptyWorldHalfSize},
                        {-kEmptyWorldHalfSize, -kEmptyWorldHalfSize, -kEmptyWorldHalfSize}};
    return GpWorldCreate(&box);
}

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
