// Draws with a vertex shader bound go to the registered runner; without
// one they succeed and draw nothing.
#include "draw_fixture.h"

#include "../../../platform/d3d9/vertex_shader_hook.h"
#include "platform/testing.h"

namespace drawtest {
namespace {

// Passes the position through as clip coordinates and paints every vertex green.
void passThrough(const sw::Device&, const sw::VertexSetup& setup, const sw::VertexInput& input, uint32_t first,
                 uint32_t count, float* out, float*)
{
    int stride = sw::vertexStride(setup.layout);
    for (uint32_t i = 0; i < count; ++i, out += stride) {
        sw::FetchedVertex v;
        sw::fetchVertex(input, first + i, &v);
        // w is 1, so the clip coordinates -0.5 to 0.5 map straight to the middle half of the
        // target.
        out[0] = v.position[0], out[1] = v.position[1], out[2] = v.position[2], out[3] = 1.0f;
        float* var = out + 4 + setup.layout.diffuse;
        var[0] = 0.0f, var[1] = 1.0f, var[2] = 0.0f, var[3] = 1.0f;
    }
}

// The adapter reports vs 1.1 so the device accepts the vs_1_1 shader below. The runner in place
// when the fixture was built is restored in TearDown, so a test's runner does not carry over into
// later tests.
class VertexShaderHook : public DrawTest {
protected:
    void adjustAdapter() override { D3D9TestCaps()->VertexShaderVersion = D3DVS_VERSION(1, 1); }
    void TearDown() override
    {
        sw::setVertexShaderRunner(previous);
        DrawTest::TearDown();
    }
    sw::VertexShaderRunner previous = sw::vertexShaderRunner();
};

TEST_F(VertexShaderHook, ShaderDrawsGoToTheRunner)
{
    // A version token followed at once by the end token (kEnd in the shader tests): a shader with
    // no instructions, enough to route draws through the hook.
    const DWORD tokens[] = {D3DVS_VERSION(1, 1), 0x0000FFFF};
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_EQ(dev->CreateVertexShader(tokens, &shader), D3D_OK);
    struct V {
        float x, y, z;
    } quad[4] = {{-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
    // Pass 0 clears the runner: the draw must still return D3D_OK and leave the frame black. Pass
    // 1 routes the draw through passThrough.
    for (int withRunner = 0; withRunner < 2; ++withRunner) {
        sw::setVertexShaderRunner(withRunner ? passThrough : nullptr);
        begin();
        dev->SetFVF(D3DFVF_XYZ);
        dev->SetVertexShader(shader);
        // The stage outputs its second argument, which by default is the vertex colour, so the
        // runner's green reaches the pixels.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
        dev->SetVertexShader(NULL);
        Frame f = end();
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x) {
                // The quad spans -0.5 to 0.5 in clip space, which covers pixels 16 to 47 on each
                // axis; only those may be green, and only when a runner is set.
                bool inside = withRunner && x >= 16 && x < 48 && y >= 16 && y < 48;
                ASSERT_EQ(f.at(x, y), inside ? 0xFF00FF00u : 0xFF000000u) << x << "," << y << " " << withRunner;
            }
    }
    shader->Release();
}

}  // namespace
}  // namespace drawtest
