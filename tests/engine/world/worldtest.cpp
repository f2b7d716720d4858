// worldtest.cpp - the world fixture and its helpers.
#include "worldtest.h"

#include "world/bameshop.h"
#include "world/baworldplugin.h"

void WorldTest::RegisterPlugins()
{
    ASSERT_TRUE(GpWorldPluginAttach());
    RegisterWorldPlugins();
}

void WorldTest::TearDown()
{
    // The strip method outlives engine restarts: every test starts from the
    // default one.
    GpMeshSetTriStripMethod(NULL, NULL);
    EngineTest::TearDown();
}

GpMaterial *MakeMaterial(GeUInt8 red, GeUInt8 green, GeUInt8 blue, GeUInt8 alpha)
{
    GpMaterial *material = GpMaterialCreate();
    GeRGBA color = {red, green, blue, alpha};
    GpMaterialSetColor(material, &color);
    return material;
}
