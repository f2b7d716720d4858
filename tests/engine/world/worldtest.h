// worldtest.h - the engine on the null driver with the world layer attached,
// and helpers of the world tests: material and build-mesh makers.
#ifndef TESTS_ENGINE_WORLD_WORLDTEST_H
#define TESTS_ENGINE_WORLD_WORLDTEST_H

#include "support/enginefixture.h"
#include "world/bamateri.h"
#include "world/bamesh.h"

class WorldTest : public EngineTest
{
protected:
    void RegisterPlugins() override;
    void TearDown() override;

    // Plugins of a test, registered after the world.
    virtual void RegisterWorldPlugins() {}
};

// A material of the given colour (one reference, the caller's).
GpMaterial *MakeMaterial(GeUInt8 red, GeUInt8 green, GeUInt8 blue, GeUInt8 alpha = 255);

// The number of live references a material has.
inline GeInt32 RefCount(const GpMaterial *material) { return material->refCount; }

#endif
