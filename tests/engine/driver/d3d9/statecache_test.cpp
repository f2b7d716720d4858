// The device-state shadows: vertex format and declaration, shaders, streams,
// transforms, lights and the vertex-declaration cache send a value to the
// device only when it differs from the one last sent.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "plcore/gematrix.h"

#include <cstring>

namespace
{
class StateCacheTest : public D3D9EngineTest
{
};

// A layout nothing in the started engine has made yet.
const D3DVERTEXELEMENT9 PositionNormal[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    D3DDECL_END()};

TEST_F(StateCacheTest, FormatAndDeclarationInvalidateEachOther)
{
    IDirect3DVertexDeclaration9 *declaration = NULL;
    // Creates the declaration the test sets; the delete at the end returns this reference.
    ASSERT_TRUE(_gpD3D9FindVertexDeclaration(PositionNormal, &declaration));
    LogClear();
    _geD3D9SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // The identical second format sends nothing.
    _geD3D9SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(LogCount("SetFVF"), 1);
    _geD3D9SetVertexDeclaration(declaration);
    // Setting a declaration invalidates the format shadow, so the same format is sent again.
    _geD3D9SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(LogCount("SetFVF"), 2);
    EXPECT_EQ(LogCount("SetVertexDeclaration"), 1);
    GeD3D9DeleteVertexDeclaration(declaration);
}

TEST_F(StateCacheTest, DeclarationsAreSharedAndRecreatedAfterTheLastRelease)
{
    IDirect3DVertexDeclaration9 *first = NULL;
    IDirect3DVertexDeclaration9 *second = NULL;
    ASSERT_TRUE(_gpD3D9FindVertexDeclaration(PositionNormal, &first));
    ASSERT_TRUE(_gpD3D9FindVertexDeclaration(PositionNormal, &second));
    // The same elements return the same object, made by a single CreateVertexDeclaration.
    EXPECT_EQ(first, second);
    EXPECT_EQ(LogCount("CreateVertexDeclaration"), 1);
    GeD3D9DeleteVertexDeclaration(first);
    // Each find is matched by one delete; after the second the declaration is released, so the
    // next find creates a new one.
    GeD3D9DeleteVertexDeclaration(second);
    IDirect3DVertexDeclaration9 *third = NULL;
    ASSERT_TRUE(_gpD3D9FindVertexDeclaration(PositionNormal, &third));
    EXPECT_NE(third, (IDirect3DVertexDeclaration9 *)NULL);
    EXPECT_EQ(LogCount("CreateVertexDeclaration"), 2);
    GeD3D9DeleteVertexDeclaration(third);
}

TEST_F(StateCacheTest, StopReleasesTheDeclarationsStillCached)
{
    IDirect3DVertexDeclaration9 *released = NULL;
    IDirect3DVertexDeclaration9 *held = NULL;
    const D3DVERTEXELEMENT9 positionOnly[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    ASSERT_TRUE(_gpD3D9FindVertexDeclaration(PositionNormal, &released));
    ASSERT_TRUE(_gpD3D9FindVertexDeclaration(positionOnly, &held));
    GeD3D9DeleteVertexDeclaration(released); // its record keeps the elements only
    // Stop releases the held declaration (the sanitizer sees any leak) and
    // passes over the record without one.
    EXPECT_TRUE(GeEngineStop());
}

TEST_F(StateCacheTest, TransformsAreSentWhenTheirWordsChange)
{
    EXPECT_TRUE(GeD3D9SetTransform(D3DTS_TEXTURE0, NULL));
    // 16 is D3DTS_TEXTURE0; NULL stands for the identity, and the repeat sends nothing.
    EXPECT_TRUE(GeD3D9SetTransform(D3DTS_TEXTURE0, NULL));
    EXPECT_EQ(LogCount("SetTransform(16"), 1);

    D3DMATRIX matrix;
    GeD3D9GetTransform(D3DTS_TEXTURE1, &matrix);
    EXPECT_EQ(matrix._11, 1.0f) << "a state never set reads as the identity";
    EXPECT_EQ(matrix._21, 0.0f);

    GeMatrix world;
    // Zeroing, then setting the three axes and pos.x, gives the identity moved 5 along x.
    std::memset(&world, 0, sizeof(world));
    world.right.x = 1.0f;
    world.up.y = 1.0f;
    world.at.z = 1.0f;
    world.pos.x = 5.0f;
    EXPECT_TRUE(GeD3D9SetTransformWorld(&world));
    EXPECT_TRUE(GeD3D9SetTransformWorld(&world));
    EXPECT_EQ(LogCount("SetTransform(256"), 1) << "an engine matrix equal word for word is not sent again";
    GeD3D9GetTransform(D3DTS_WORLD, &matrix);
    // The position lands in the fourth row at _41, and _44 is 1.
    EXPECT_EQ(matrix._41, 5.0f);
    EXPECT_EQ(matrix._44, 1.0f);

    // The identity through the plain setter marks the world as identity, so
    // the engine-matrix setter has nothing to send for NULL.
    EXPECT_TRUE(GeD3D9SetTransform(D3DTS_WORLD, NULL));
    EXPECT_TRUE(GeD3D9SetTransform(D3DTS_WORLD, NULL));
    EXPECT_TRUE(GeD3D9SetTransformWorld(NULL));
    EXPECT_EQ(LogCount("SetTransform(256"), 2);
    EXPECT_TRUE(GeD3D9SetTransformWorld(&world));
    // The engine matrix differs from the identity now shadowed, so it is sent again.
    EXPECT_EQ(LogCount("SetTransform(256"), 3);

    EXPECT_FALSE(GeD3D9SetTransform(MAX_TRANSFORMSTATES, NULL)) << "beyond the shadow table: refused";
}

TEST_F(StateCacheTest, LightsComparedByWhatTheDeviceUses)
{
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse.r = 1.0f;
    light.Direction.z = 1.0f;
    ASSERT_TRUE(GeD3D9SetLight(5, &light));
    EXPECT_EQ(LogCount("SetLight"), 1);

    D3DLIGHT9 attenuated = light;
    attenuated.Attenuation1 = 2.0f;
    attenuated.Specular.g = 1.0f;
    EXPECT_TRUE(GeD3D9SetLight(5, &attenuated));
    EXPECT_EQ(LogCount("SetLight"), 1) << "attenuation and specular are not compared";
    // Forcing sends the light even where the comparison finds no change.
    EXPECT_TRUE(_geD3D9ForceLight(5, &attenuated));
    EXPECT_EQ(LogCount("SetLight"), 2);

    // Records below the highest index exist but were never set: zero, off,
    // and not similar to anything.
    D3DLIGHT9 unset;
    // The 0xAB fill shows the zeros come from the get, not from the variable.
    std::memset(&unset, 0xAB, sizeof(unset));
    GeD3D9GetLight(2, &unset);
    EXPECT_EQ(unset.Type, (D3DLIGHTTYPE)0);
    EXPECT_EQ(unset.Diffuse.r, 0.0f);
    D3DLIGHT9 zero = {};
    // The zero light matches nothing; light matches record 5 even though 5 now holds attenuated,
    // since attenuation and specular are not compared.
    EXPECT_EQ(_geD3D9FindSimilarLight(&zero), -1);
    EXPECT_EQ(_geD3D9FindSimilarLight(&light), 5);

    EXPECT_TRUE(GeD3D9EnableLight(7, TRUE)) << "a light never set: nothing to enable";
    EXPECT_EQ(LogCount("LightEnable"), 0);
    EXPECT_TRUE(GeD3D9EnableLight(5, TRUE));
    // The repeat enable sends nothing.
    EXPECT_TRUE(GeD3D9EnableLight(5, TRUE));
    EXPECT_EQ(LogCount("LightEnable"), 1);
}

TEST_F(StateCacheTest, OnlyLightsThatWereSetAreReplayedAfterAReset)
{
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_POINT;
    light.Range = 10.0f;
    ASSERT_TRUE(GeD3D9SetLight(3, &light));
    ASSERT_TRUE(GeD3D9EnableLight(3, TRUE));

    D3D9TestLoseDevice(_GeD3DDevice);
    D3D9TestRestoreDevice(_GeD3DDevice);
    LogClear();
    reports.Clear();
    ASSERT_TRUE(_geD3D9BeginScene());
    // Only light 3 is replayed.
    EXPECT_EQ(LogCount("SetLight("), 1);
    EXPECT_EQ(LogCount("SetLight(3"), 1);
    EXPECT_EQ(LogCount("LightEnable(3, 1)"), 1);
    // The message counts 4 records, indices 0 to 3, though only one light is sent.
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "D3D9RestoreCacheLights", "Num Lights Updated: 4"));
}

TEST_F(StateCacheTest, UserMemoryDrawsLeaveStreamZeroAndIndicesUnbound)
{
    const float vertices[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    // D3DFVF_XYZ | D3DFVF_DIFFUSE is 12 position bytes and a 4-byte colour, matching the 16-byte
    // stride of each vertex row.
    _geD3D9SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // D3DCULL_NONE is 1 and stays pending until the draw flushes it.
    GeD3D9SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_TRUE(_geD3D9BeginScene());
    LogClear();
    EXPECT_EQ(_geD3D9DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 16), D3D_OK);
    const int flush = D3D9TestLogFind("SetRenderState(22, 1)", 0);
    const int draw = D3D9TestLogFind("DrawPrimitiveUP", 0);
    ASSERT_GE(flush, 0);
    ASSERT_GE(draw, 0);
    EXPECT_LT(flush, draw) << "pending states reach the device before the draw";

    // The shadows now hold NULL: binding NULL again sends nothing.
    LogClear();
    GeD3D9SetStreamSource(0, NULL, 0, 0);
    GeD3D9SetIndices(NULL);
    EXPECT_EQ(LogCount("SetStreamSource"), 0);
    EXPECT_EQ(LogCount("SetIndices"), 0);
    // MAX_STREAMS is one past the last stream, so only the assertion report results.
    GeD3D9SetStreamSource(MAX_STREAMS, NULL, 0, 0);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeD3D9SetStreamSource", "streamNumber < MAX_STREAMS"));
}
} // namespace
