// device_state_test.cpp - the state setters' rules: what they refuse, what
// replaces what, the lights LightEnable makes, shader constants, palettes,
// ValidateDevice, and user-memory draws unbinding stream 0 and the indices.
#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

using D3D9StateTest = D3D9DeviceTest;

TEST_F(D3D9StateTest, SetRenderTargetResetsTheViewportAndIndexZeroNeedsASurface)
{
    IDirect3DSurface9 *target = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(64, 32, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, NULL), D3D_OK);
    // A small viewport away from the origin, set so the change made by SetRenderTarget can be
    // seen.
    D3DVIEWPORT9 vp = {5, 5, 10, 10, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    // Setting render target 0 replaces the viewport with one spanning the whole new target, 64 x
    // 32.
    ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(dev->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.Height, 32u);
    // Index 0 must always hold a surface, while an unused higher index may be cleared with NULL.
    EXPECT_EQ(dev->SetRenderTarget(0, NULL), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetRenderTarget(1, NULL), D3D_OK);
    EXPECT_EQ(dev->SetRenderTarget(1, target), D3DERR_INVALIDCALL);   // one simultaneous target

    // A viewport starting outside the target is refused; one reaching past
    // it is kept as given (draws and clears clip it).
    D3DVIEWPORT9 outside = {64, 0, 10, 10, 0.0f, 1.0f};
    // X = 64 equals the target's width, so the viewport starts past the last column.
    EXPECT_EQ(dev->SetViewport(&outside), D3DERR_INVALIDCALL);
    D3DVIEWPORT9 past = {60, 30, 10, 10, 0.0f, 1.0f};
    // 60 + 10 = 70 runs past the width of 64, yet it is stored unchanged.
    EXPECT_EQ(dev->SetViewport(&past), D3D_OK);
    ASSERT_EQ(dev->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.X, 60u);
    EXPECT_EQ(vp.Width, 10u);
    // A plain surface is not a render target; a depth surface is not a colour target.
    IDirect3DSurface9 *plain = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain, NULL), D3D_OK);
    EXPECT_EQ(dev->SetRenderTarget(0, plain), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetDepthStencilSurface(plain), D3DERR_INVALIDCALL);
    plain->Release();

    IDirect3DSurface9 *back = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // The back buffer goes back into slot 0 so the device lets go of target, and target's own
    // release can reach zero.
    ASSERT_EQ(dev->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    EXPECT_EQ(target->Release(), 0u);
}

TEST_F(D3D9StateTest, ASurfacePassedAsATextureIsRefusedNotCrashedOn)
{
    IDirect3DSurface9 *surface = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, NULL), D3D_OK);
    // A surface cast to a texture must be detected and refused, and nothing may be left bound in
    // the slot.
    EXPECT_EQ(dev->SetTexture(0, reinterpret_cast<IDirect3DBaseTexture9 *>(surface)), D3DERR_INVALIDCALL);
    IDirect3DBaseTexture9 *bound = nullptr;
    dev->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(surface->Release(), 0u);
}

TEST_F(D3D9StateTest, StreamOffsetsNeedTheCapability)
{
    IDirect3DVertexBuffer9 *vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, NULL), D3D_OK);
    EXPECT_EQ(dev->SetStreamSource(0, vb, 16, 16), D3D_OK);
    // Stream 4 is refused on this device even with a valid buffer.
    EXPECT_EQ(dev->SetStreamSource(4, vb, 0, 16), D3DERR_INVALIDCALL);
    dev->SetStreamSource(0, NULL, 0, 0);
    // The fixture's device is released so a new one can be created after the caps are changed.
    dev->Release();

    // Clears the stream-offset cap before creation, so the new device is built without it.
    D3D9TestCaps()->DevCaps2 &= ~(DWORD)D3DDEVCAPS2_STREAMOFFSET;
    D3DPRESENT_PARAMETERS p = windowedParameters(window);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
    IDirect3DVertexBuffer9 *other = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &other, NULL), D3D_OK);
    // Without the cap, a nonzero offset is refused while offset 0 still binds.
    EXPECT_EQ(dev->SetStreamSource(0, other, 16, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetStreamSource(0, other, 0, 16), D3D_OK);
    dev->SetStreamSource(0, NULL, 0, 0);
    other->Release();
    vb->Release();
}

TEST_F(D3D9StateTest, FvfAndDeclarationReplaceEachOther)
{
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9 *decl = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3D_OK);
    ASSERT_EQ(dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(dev->SetVertexDeclaration(decl), D3D_OK);
    // Preset to 1 so that a zero result proves the getter wrote it.
    DWORD fvf = 1;
    dev->GetFVF(&fvf);
    // Setting a declaration clears the FVF, and setting an FVF later unbinds the declaration.
    EXPECT_EQ(fvf, 0u);
    ASSERT_EQ(dev->SetFVF(D3DFVF_XYZ), D3D_OK);
    IDirect3DVertexDeclaration9 *bound = decl;
    dev->GetVertexDeclaration(&bound);
    EXPECT_EQ(bound, nullptr);
    // The declaration is no longer bound, so releasing it reaches zero.
    EXPECT_EQ(decl->Release(), 0u);
}

TEST_F(D3D9StateTest, LightsFollowThePlatformsRules)
{
    D3DLIGHT9 light = {};
    // 7 lies outside the light types the enum defines, so SetLight refuses it.
    light.Type = (D3DLIGHTTYPE)7;
    EXPECT_EQ(dev->SetLight(0, &light), D3DERR_INVALIDCALL);

    // Enabling an index never set makes the default light.
    ASSERT_EQ(dev->LightEnable(12, TRUE), D3D_OK);
    D3DLIGHT9 made;
    ASSERT_EQ(dev->GetLight(12, &made), D3D_OK);
    EXPECT_EQ(made.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(made.Diffuse.r, 1.0f);
    EXPECT_EQ(made.Direction.z, 1.0f);
    BOOL enabled = FALSE;
    ASSERT_EQ(dev->GetLightEnable(12, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    // Enabling index 12 creates no lights at lower indices, so 11 still does not exist.
    EXPECT_EQ(dev->GetLight(11, &made), D3DERR_INVALIDCALL);

    // A spot cone wider than a half-space is taken as one.
    light = {};
    light.Type = D3DLIGHT_SPOT;
    light.Range = 10.0f;
    light.Attenuation0 = 1.0f;
    // Phi 4.0 and Theta 3.999 are both wider than pi; Phi is stored as pi and Theta ends up no
    // wider than it.
    light.Phi = 4.0f;
    light.Theta = 3.999f;
    ASSERT_EQ(dev->SetLight(2, &light), D3D_OK);
    ASSERT_EQ(dev->GetLight(2, &made), D3D_OK);
    EXPECT_FLOAT_EQ(made.Phi, 3.14159265f);
    EXPECT_LE(made.Theta, made.Phi);
}

TEST_F(D3D9StateTest, ShaderConstantsOutOfRangeAreRefusedAsAWhole)
{
    float four[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Start 254 with two registers writes 254 and 255, the last two that exist.
    EXPECT_EQ(dev->SetVertexShaderConstantF(254, four, 2), D3D_OK);
    // Start 255 with two registers would run one past the end, so the whole call is refused and
    // nothing is written.
    EXPECT_EQ(dev->SetVertexShaderConstantF(255, four, 2), D3DERR_INVALIDCALL);
    float back[8] = {};
    ASSERT_EQ(dev->GetVertexShaderConstantF(254, back, 2), D3D_OK);
    // back[7] is the w of register 255, written by the accepted call as 8.
    EXPECT_EQ(back[7], 8.0f);
    ASSERT_EQ(dev->GetVertexShaderConstantF(255, back, 1), D3D_OK);
    EXPECT_EQ(back[0], 5.0f);   // the refused call left register 255 as it was
    EXPECT_EQ(dev->SetPixelShaderConstantF(0, four, 1), D3D_OK);
}

TEST_F(D3D9StateTest, PalettesAreKeptByNumber)
{
    PALETTEENTRY entries[256];
    // Each entry's red equals its index, so entry 200 reads back 200.
    for (int i = 0; i < 256; ++i) entries[i] = {(BYTE)i, 0, 0, 0xFF};
    // Palette 3 cannot be made current before its entries have been set.
    EXPECT_EQ(dev->SetCurrentTexturePalette(3), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->SetPaletteEntries(3, entries), D3D_OK);
    ASSERT_EQ(dev->SetCurrentTexturePalette(3), D3D_OK);
    PALETTEENTRY back[256];
    ASSERT_EQ(dev->GetPaletteEntries(3, back), D3D_OK);
    EXPECT_EQ(back[200].peRed, 200);
    UINT current = 0;
    dev->GetCurrentTexturePalette(&current);
    EXPECT_EQ(current, 3u);
}

TEST_F(D3D9StateTest, ValidateDeviceTakesExactlyTheReportedTextureOperations)
{
    // The cascade draws every operation but premodulation and bump mapping.
    D3DCAPS9 caps;
    ASSERT_EQ(dev->GetDeviceCaps(&caps), D3D_OK);
    // The caps bit for an operation is 1 << (op - 1); for example SELECTARG1, value 2, maps to bit
    // 1.
    for (DWORD op = D3DTOP_SELECTARG1; op <= D3DTOP_LERP; ++op) {
        bool drawn = op != D3DTOP_PREMODULATE && op != D3DTOP_BUMPENVMAP && op != D3DTOP_BUMPENVMAPLUMINANCE;
        EXPECT_EQ((caps.TextureOpCaps & (1u << (op - 1))) != 0, drawn) << "operation " << op;
        dev->SetTextureStageState(0, D3DTSS_COLOROP, op);
        DWORD passes = 0;
        // An operation passes validation only when its caps bit is set, so the reported caps and
        // ValidateDevice agree.
        EXPECT_EQ(dev->ValidateDevice(&passes), drawn ? D3D_OK : D3DERR_UNSUPPORTEDCOLOROPERATION) << "operation " << op;
    }
}

TEST_F(D3D9StateTest, ValidateDeviceJudgesTheStagesOrAsTheTestSays)
{
    DWORD passes = 0;
    // The default stages validate in a single pass.
    ASSERT_EQ(dev->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
    // Forced PASS overrides the stage check, so even bump mapping validates.
    D3D9TestSetValidate(D3D9_TEST_VALIDATE_PASS);
    EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // Forced FAIL refuses even a plain MODULATE.
    D3D9TestSetValidate(D3D9_TEST_VALIDATE_FAIL);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    EXPECT_NE(dev->ValidateDevice(&passes), D3D_OK);
}

TEST_F(D3D9StateTest, UserMemoryDrawsLeaveStreamZeroAndTheIndicesUnbound)
{
    IDirect3DVertexBuffer9 *vb = nullptr;
    IDirect3DIndexBuffer9 *ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, NULL), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, NULL), D3D_OK);
    const float quad[4][4] = {{0, 0, 0.5f, 1}, {8, 0, 0.5f, 1}, {0, 8, 0.5f, 1}, {8, 8, 0.5f, 1}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    dev->SetFVF(D3DFVF_XYZRHW);
    for (int draw = 0; draw < 2; ++draw) {
        // Stream 0 and the indices are bound again on each pass because the previous draw unbound
        // them.
        ASSERT_EQ(dev->SetStreamSource(0, vb, 0, 16), D3D_OK);
        ASSERT_EQ(dev->SetIndices(ib), D3D_OK);
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
        if (draw == 0)
            EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 16), D3D_OK);
        else
            EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad, 16),
                      D3D_OK);
        dev->EndScene();
        // Preset to the bound buffers, so null afterwards proves the user-memory draw cleared
        // them.
        IDirect3DVertexBuffer9 *stream = vb;
        UINT offset = 1, stride = 1;
        dev->GetStreamSource(0, &stream, &offset, &stride);
        EXPECT_EQ(stream, nullptr) << draw;
        IDirect3DIndexBuffer9 *bound = ib;
        dev->GetIndices(&bound);
        EXPECT_EQ(bound, nullptr) << draw;
    }
    // Indices beyond minIndex + numVertices are refused.
    const uint16_t beyond[3] = {0, 1, 4};
    // With minIndex 0 and numVertices 4 the valid indices are 0 to 3, so index 4 is refused.
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, beyond, D3DFMT_INDEX16, quad, 16),
              D3DERR_INVALIDCALL);
    // 7 lies outside the enum's primitive types and is refused.
    EXPECT_EQ(dev->DrawPrimitiveUP((D3DPRIMITIVETYPE)7, 1, quad, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);   // no stream bound
    vb->Release();
    ib->Release();
}

TEST_F(D3D9StateTest, TheCallLogShowsWhichCallsReachedTheDevice)
{
    D3D9TestLogEnable(TRUE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTexture(0, NULL);
    dev->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
    D3D9TestLogEnable(FALSE);
    // Made after logging was turned off, so the log holds three lines, not four.
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    ASSERT_EQ(D3D9TestLogCount(), 3u);
    // The render state is logged by its number, 137, the value of D3DRS_LIGHTING.
    EXPECT_STREQ(D3D9TestLogLine(0), "SetRenderState(137, 0)");
    EXPECT_STREQ(D3D9TestLogLine(1), "SetTexture(0, NULL)");
    // The flags appear as 7, that is 1 | 2 | 4 for target, z-buffer and stencil; the colour is in
    // hex and the depth appears as 1.
    EXPECT_STREQ(D3D9TestLogLine(2), "Clear(0, NULL, 7, 0xff000000, 1, 0)");
    // Find returns the index of the first line from position 0 that contains the text, or -1 when
    // none does.
    EXPECT_EQ(D3D9TestLogFind("Clear(", 0), 2);
    EXPECT_EQ(D3D9TestLogFind("Present", 0), -1);
    // Asking for a line past the end gives null rather than a string.
    EXPECT_EQ(D3D9TestLogLine(3), nullptr);
    D3D9TestLogClear();
    EXPECT_EQ(D3D9TestLogCount(), 0u);
}

TEST_F(D3D9StateTest, ArmedFailuresHitTheNamedCallAfterTheSkippedOnes)
{
    // Going by the results below, the first CreateTexture is skipped and the next two fail with
    // the armed code, and then calls succeed again.
    D3D9TestFailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1, 2);
    IDirect3DTexture9 *tex = nullptr;
    HRESULT results[4];
    for (HRESULT &r : results) {
        r = dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &tex, NULL);
        // The texture is released only when one was created, so a failed call leaves nothing to
        // release.
        if (tex) {
            tex->Release();
            tex = nullptr;
        }
    }
    EXPECT_EQ(results[0], D3D_OK);
    EXPECT_EQ(results[1], D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(results[2], D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(results[3], D3D_OK);

    // With no skip and a count of -1, both Present calls below fail with DEVICELOST.
    D3D9TestFailCall("Present", D3DERR_DEVICELOST, 0, -1);
    EXPECT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(NULL, NULL, NULL, NULL), D3DERR_DEVICELOST);
}

}  // namespace
}  // namespace d3d9test
