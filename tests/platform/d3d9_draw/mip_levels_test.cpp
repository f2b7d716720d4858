// Which mip level a draw samples: the texture's level of detail (SetLOD on
// managed textures) and, with mip filtering on, the sampler's MAXMIPLEVEL.
#include "draw_fixture.h"

namespace drawtest {
namespace {

class MipLevels : public DrawTest {
protected:
    // An 8 x 8 managed texture of four levels, each one colour.
    IDirect3DTexture9* makeLevels()
    {
        IDirect3DTexture9* tex = nullptr;
        EXPECT_EQ(dev->CreateTexture(8, 8, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, NULL), D3D_OK);
        for (UINT l = 0; l < 4; ++l) {
            D3DLOCKED_RECT lr;
            EXPECT_EQ(tex->LockRect(l, &lr, NULL, 0), D3D_OK);
            UINT size = 8 >> l;
            for (UINT y = 0; y < size; ++y)
                for (UINT x = 0; x < size; ++x) ((uint32_t*)((BYTE*)lr.pBits + y * lr.Pitch))[x] = kColours[l];
            tex->UnlockRect(l);
        }
        return tex;
    }

    static constexpr uint32_t kColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
};

constexpr uint32_t MipLevels::kColours[4];

TEST_F(MipLevels, MipFilteringOffSamplesTheLevelOfDetailWhateverMaxMipLevelSays)
{
    struct Case {
        const char* name;
        DWORD mipFilter, maxMipLevel, lod;
        int level;
    } cases[] = {
        {"no mip filter, MAXMIPLEVEL 1", D3DTEXF_NONE, 1, 0, 0},
        {"no mip filter, level of detail 1", D3DTEXF_NONE, 0, 1, 1},
        {"no mip filter, both", D3DTEXF_NONE, 3, 2, 2},
        {"point mip filter, MAXMIPLEVEL 1", D3DTEXF_POINT, 1, 0, 1},
        {"point mip filter, level of detail 2", D3DTEXF_POINT, 0, 2, 2},
        {"point mip filter, the smaller of both", D3DTEXF_POINT, 2, 1, 2},
        {"linear mip filter, level of detail 3", D3DTEXF_LINEAR, 0, 3, 3},
    };
    IDirect3DTexture9* tex = makeLevels();
    for (const Case& k : cases) {
        tex->SetLOD(k.lod);
        begin();
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetSamplerState(0, D3DSAMP_MIPFILTER, k.mipFilter);
        dev->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, k.maxMipLevel);
        drawScreenQuad(0, 0, 8, 8, 0xFFFFFFFF);   // one texel a pixel at level 0
        Frame f = end();
        EXPECT_EQ(f.at(4, 4), kColours[k.level]) << k.name;
    }
    dev->SetTexture(0, NULL);
    tex->Release();
}

}  // namespace
}  // namespace drawtest
