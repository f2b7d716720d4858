// Small scenes drawn through the device and compared with reference pictures.
#include "draw_fixture.h"

#include <cmath>
#include <vector>

namespace drawtest {
namespace {

const float kPi = 3.14159265f;

D3DCOLORVALUE rgba(float r, float g, float b, float a = 1.0f)
{
    D3DCOLORVALUE c = {r, g, b, a};
    return c;
}

// A UV sphere of radius r around (cx, cy, cz) as an indexed triangle list.
void buildSphere(float cx, float cy, float cz, float r, int rings, int segments, std::vector<WorldVertex>* v,
                 std::vector<uint16_t>* idx)
{
    // Emits (rings + 1) x (segments + 1) vertices, repeating the seam column j = segments and a
    // full row at each pole, so every grid cell below can index its four corners without wrapping;
    // 16 rings and 24 segments give 17 x 25 = 425 vertices.
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j) {
            // t runs from 0 at the top pole to pi at the bottom and p once round the Y axis; t = 0
            // gives ny = 1, so row 0 sits at cy + r.
            float t = kPi * float(i) / float(rings), p = 2.0f * kPi * float(j) / float(segments);
            // The unit direction from the centre doubles as the normal, which holds for a sphere
            // centred on (cx, cy, cz).
            float nx = std::sin(t) * std::cos(p), ny = std::cos(t), nz = std::sin(t) * std::sin(p);
            // u = j / segments and v = i / rings, each running from 0 to 1; the colour is opaque
            // white.
            v->push_back({cx + r * nx, cy + r * ny, cz + r * nz, nx, ny, nz, 0xFFFFFFFF, float(j) / segments,
                          float(i) / rings});
        }
    // Two triangles per grid cell: a and b are neighbouring columns on ring i, and c and d are the
    // same columns on ring i + 1.
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // The row stride is segments + 1 because of the repeated seam column; the uint16_t
            // casts wrap past 65535, so a mesh must stay within 65536 vertices (425 here).
            uint16_t a = uint16_t(i * (segments + 1) + j), b = uint16_t(a + 1), c = uint16_t(a + segments + 1),
                     d = uint16_t(c + 1);
            // Both triangles share the diagonal a-d and run in the same direction, so the whole
            // mesh has a single winding for the cull mode to act on.
            idx->insert(idx->end(), {a, b, d, a, d, c});
        }
}

// Returns size x size texels in row-major order, colour a where x / square + y / square is even
// and b where it is odd; for size 8 and square 2, (0,0) is a and (2,0) is b; square must not be
// zero.
std::vector<uint32_t> checker(UINT size, UINT square, uint32_t a, uint32_t b)
{
    // The element count is formed in size_t rather than in 32-bit UINT arithmetic.
    std::vector<uint32_t> t(size_t(size) * size);
    for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x) t[size_t(y) * size + x] = ((x / square + y / square) & 1) ? b : a;
    return t;
}

// The empty subclass gives these tests their own suite name while they use DrawTest members such
// as dev.
class Scenes : public DrawTest {};

TEST_F(Scenes, LitSphere)
{
    std::vector<WorldVertex> v;
    std::vector<uint16_t> idx;
    // Radius 1.6 centred at z = 4: 425 vertices and 16 x 24 x 2 = 768 triangles.
    buildSphere(0, 0, 4, 1.6f, 16, 24, &v, &idx);
    begin(0xFF102030);
    setCamera();
    // Zero-initialised, so the sun's Specular, Ambient and attenuation fields all stay 0.
    D3DLIGHT9 sun = {};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = rgba(0.8f, 0.7f, 0.6f);
    // A directional light's Direction is the way its light travels: towards +X, down and towards
    // +Z.
    sun.Direction = {1.0f, -1.0f, 1.0f};
    D3DLIGHT9 lamp = {};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = rgba(0.2f, 0.4f, 1.0f);
    lamp.Specular = rgba(1, 1, 1);
    lamp.Position = {-2.0f, 1.0f, 1.5f};
    // Direct3D 9 attenuates a point light by 1 / (A0 + A1 d + A2 d^2); the nearest sphere point is
    // about 3.35 - 1.6 = 1.75 away, giving 1 / (0.5 + 0.175) ≈ 1.48, so the lamp is brightened
    // near the sphere rather than dimmed.
    lamp.Range = 10.0f;
    lamp.Attenuation0 = 0.5f;
    lamp.Attenuation1 = 0.1f;
    D3DMATERIAL9 m = {};
    m.Diffuse = rgba(1, 1, 1);
    m.Ambient = rgba(1, 1, 1);
    m.Specular = rgba(1, 1, 1);
    // Power 20 is the specular exponent; higher values give a smaller, sharper highlight.
    m.Power = 20.0f;
    dev->SetLight(0, &sun);
    dev->SetLight(1, &lamp);
    dev->LightEnable(0, TRUE);
    dev->LightEnable(1, TRUE);
    dev->SetMaterial(&m);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Ambient 0x20 times the material's ambient 1 puts a floor of about 0.125 on every channel of
    // the lit colour.
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    // Only the lamp carries a specular colour, so only the lamp adds a highlight.
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // Triangles that wind clockwise on screen are culled, and those of the other winding are
    // drawn.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // SELECTARG2 outputs the second colour argument alone, so the lit vertex colour reaches the
    // target with no texture term.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetFVF(kWorldFvf);
    // MinVertexIndex 0 and NumVertices = v.size() cover all 425 vertices, and the primitive count
    // is the index count / 3 = 768.
    ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(v.size()), UINT(idx.size() / 3), idx.data(),
                                          D3DFMT_INDEX16, v.data(), sizeof(WorldVertex)),
              D3D_OK);
    expectMatchesReference(end(), "d3d9_draw_lit_sphere");
}

TEST_F(Scenes, TexturedQuadsPerFilterAndAddressMode)
{
    // An 8 x 8 texture with a coloured border, drawn with coordinates from
    // -0.5 to 1.5 so that the address mode shows around it.
    std::vector<uint32_t> texels = checker(8, 2, 0xFFFFFFFF, 0xFF2040C0);
    // Only the top and bottom rows (y = 0 and y = 7) get the orange-red colour; the left and right
    // columns keep the checker.
    for (UINT i = 0; i < 8; ++i) texels[i] = texels[7 * 8 + i] = 0xFFE03010;
    IDirect3DTexture9* tex = makeTexture(8, 8, texels.data());
    begin(0xFF000000);
    dev->SetTexture(0, tex);
    // Set once for all four cases, but only the BORDER case reads it, showing green wherever u or
    // v leaves 0..1.
    dev->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF00FF00);
    // Each case applies the same filter to minification and magnification and the same address
    // mode to U and V; x and y give the top-left corner of its 32-pixel quad.
    struct Case {
        DWORD filter, address;
        float x, y;
    } cases[] = {{D3DTEXF_POINT, D3DTADDRESS_WRAP, 0, 0},
                 {D3DTEXF_LINEAR, D3DTADDRESS_MIRROR, 32, 0},
                 {D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 0, 32},
                 {D3DTEXF_POINT, D3DTADDRESS_BORDER, 32, 32}};
    // The four quads tile a 2 x 2 grid of 32-pixel cells at (0,0), (32,0), (0,32) and (32,32).
    for (const Case& k : cases) {
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, k.filter);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, k.filter);
        dev->SetSamplerState(0, D3DSAMP_ADDRESSU, k.address);
        dev->SetSamplerState(0, D3DSAMP_ADDRESSV, k.address);
        // UVs from -0.5 to 1.5 span two texture widths over 32 pixels, so each texel covers 2
        // pixels; the texture itself fills the middle 16 pixels and the address mode fills 8
        // pixels on every side.
        drawScreenQuad(k.x, k.y, k.x + 32, k.y + 32, 0xFFFFFFFF, -0.5f, -0.5f, 1.5f, 1.5f);
    }
    expectMatchesReference(end(), "d3d9_draw_filter_address");
    // Stage 0 keeps its own reference to a bound texture, so the texture is unbound before Release
    // drops the test's reference.
    dev->SetTexture(0, NULL);
    tex->Release();
}

TEST_F(Scenes, MipmappedFloorInPerspective)
{
    std::vector<uint32_t> texels = checker(64, 8, 0xFFFFFFFF, 0xFF303030);
    IDirect3DTexture9* tex = makeTexture(64, 64, texels.data(), 0);
    // The floor lies at y = -1 from z 1.2 to z 30, with u running 0..8 and v 0..30, so the checker
    // repeats about once per world unit and shrinks strongly towards the far edge.
    WorldVertex floor[4] = {{-4, -1, 1.2f, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                            {4, -1, 1.2f, 0, 1, 0, 0xFFFFFFFF, 8, 0},
                            {-4, -1, 30, 0, 1, 0, 0xFFFFFFFF, 0, 30},
                            {4, -1, 30, 0, 1, 0, 0xFFFFFFFF, 8, 30}};
    begin(0xFF000000);
    setCamera();
    dev->SetTexture(0, tex);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // A linear mip filter blends between the two nearest mip levels as well as within each level.
    dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    dev->SetFVF(kWorldFvf);
    // Four strip vertices make two triangles, (0,1,2) and (1,2,3), in near-left, near-right,
    // far-left, far-right order.
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floor, sizeof(WorldVertex)), D3D_OK);
    expectMatchesReference(end(), "d3d9_draw_mip_floor");
    dev->SetTexture(0, NULL);
    tex->Release();
}

TEST_F(Scenes, BlendedAndAlphaTestedQuads)
{
    // A texture whose alpha ramps from left to right.
    std::vector<uint32_t> ramp(16 * 16);
    for (UINT y = 0; y < 16; ++y)
        for (UINT x = 0; x < 16; ++x) ramp[y * 16 + x] = (x * 17u) << 24 | 0xFFFFFF;
    IDirect3DTexture9* tex = makeTexture(16, 16, ramp.data());
    begin(0xFF204020);
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Stage alpha = texture alpha x diffuse alpha, because ALPHAARG1 keeps its default, the
    // texture.
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Source-alpha blending over a red bar.
    drawScreenQuad(0, 20, 64, 44, 0xFFC02020);
    // The red bar was drawn before blending was turned on, so it is opaque and serves as the
    // backdrop for the next quad.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Spanning y 4..30, this quad overlaps the bar's rows 20..30, where each pixel becomes src * a
    // + dst * (1 - a) with a taken from the texture ramp.
    drawScreenQuad(4, 4, 60, 30, 0xFF4080FF);
    // Additive blending.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // With both factors ONE, alpha weights nothing: the quad's colour is added to what lies below
    // and clamps at white, and it overlaps the bar's rows 36..44.
    drawScreenQuad(16, 36, 48, 48, 0x80606060);
    // Alpha test: only texels with alpha above 0x80 remain, unblended.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAREF, 0x80);
    // With diffuse alpha 0xFF, texel columns 8..15 (alpha 136..255) pass the greater-than-0x80
    // test and columns 0..7 (0..119) are discarded, leaving about the right half of the quad.
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    drawScreenQuad(4, 50, 60, 62, 0xFFFFFF00);
    expectMatchesReference(end(), "d3d9_draw_blend_alpha_test");
    dev->SetTexture(0, NULL);
    tex->Release();
}

TEST_F(Scenes, FoggedRowsOfQuads)
{
    // Quads at growing distance: linear vertex fog above, exponential table fog below.
    begin(0xFF000000);
    setCamera();
    // Linear fog runs from no fog at 2 to full fog at 20, and the density is read only by the EXP
    // mode; these three states take a float's bit pattern as their DWORD value.
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFA0A0C0);
    dev->SetRenderState(D3DRS_FOGSTART, bits(2.0f));
    dev->SetRenderState(D3DRS_FOGEND, bits(20.0f));
    dev->SetRenderState(D3DRS_FOGDENSITY, bits(0.15f));
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetFVF(kWorldFvf);
    for (int row = 0; row < 2; ++row) {
        // Each row enables one fog kind only: row 0 uses linear vertex fog and row 1 uses
        // exponential table fog.
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, row == 0 ? D3DFOG_LINEAR : D3DFOG_NONE);
        dev->SetRenderState(D3DRS_FOGTABLEMODE, row == 0 ? D3DFOG_NONE : D3DFOG_EXP);
        for (int i = 0; i < 4; ++i) {
            // z = 3, 8, 13, 18: the linear factor (20 - z) / 18 gives 0.94, 0.67, 0.39, 0.11 of
            // the quad's colour, and exp(-0.15 z) gives 0.64, 0.30, 0.14, 0.07.
            float z = 3.0f + 5.0f * float(i);
            // The size s and the position x and y all scale with z, so the four quads keep a
            // similar size and spacing on screen; columns sit at -1.5, -0.5, 0.5, 1.5 times 0.5 z,
            // and rows at 0.3 z above or below.
            float s = 0.25f * z, x = (-1.5f + float(i)) * 0.5f * z, y = (row == 0 ? 0.3f : -0.3f) * z;
            // Each quad is s wide and 0.8 s tall, with an orange top edge shading to a green
            // bottom edge.
            WorldVertex q[4] = {{x - s * 0.5f, y + s * 0.4f, z, 0, 0, -1, 0xFFE04020, 0, 0},
                                {x + s * 0.5f, y + s * 0.4f, z, 0, 0, -1, 0xFFE04020, 1, 0},
                                {x - s * 0.5f, y - s * 0.4f, z, 0, 0, -1, 0xFF20C040, 0, 1},
                                {x + s * 0.5f, y - s * 0.4f, z, 0, 0, -1, 0xFF20C040, 1, 1}};
            ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(WorldVertex)), D3D_OK);
        }
    }
    expectMatchesReference(end(), "d3d9_draw_fog");
}

TEST_F(Scenes, DepthSortedOverlap)
{
    // Two triangles pierce each other; drawn in either order the depth test
    // shows the same picture, but for ties along the line where they meet.
    WorldVertex a[3] = {{-2, -1.5f, 3, 0, 0, -1, 0xFFFF4040, 0, 0},
                        {2, -1.5f, 7, 0, 0, -1, 0xFFFF4040, 0, 0},
                        {0, 2, 5, 0, 0, -1, 0xFFFFC040, 0, 0}};
    WorldVertex b[3] = {{-2, 1.5f, 7, 0, 0, -1, 0xFF4060FF, 0, 0},
                        {2, 1.5f, 3, 0, 0, -1, 0xFF4060FF, 0, 0},
                        {0, -2, 5, 0, 0, -1, 0xFF40FFC0, 0, 0}};
    Frame frames[2];
    // Order 0 draws a then b, and order 1 draws b then a; each order gets a fresh frame.
    for (int order = 0; order < 2; ++order) {
        begin(0xFF000000);
        setCamera();
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        dev->SetFVF(kWorldFvf);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, order ? b : a, sizeof(WorldVertex));
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, order ? a : b, sizeof(WorldVertex));
        frames[order] = end();
    }
    int differing = 0;
    // Counts the pixels that differ between the two frames, each mismatch adding 1.
    for (size_t i = 0; i < frames[0].pixels.size(); ++i) differing += frames[0].pixels[i] != frames[1].pixels[i];
    // Up to 12 mismatches are allowed for depth ties along the x = 0 seam.
    EXPECT_LE(differing, 12);
    // Only the first order is compared with the reference; the second order is held to the first
    // by the count above.
    expectMatchesReference(frames[0], "d3d9_draw_depth_overlap");
}

TEST_F(Scenes, TrianglesCrossingTheNearPlaneAreClipped)
{
    // A floor running from behind the camera into the distance, and a
    // triangle with one corner behind the eye.
    WorldVertex floor[4] = {{-3, -1, -5, 0, 1, 0, 0xFF40A040, 0, 0},
                            {3, -1, -5, 0, 1, 0, 0xFF40A040, 0, 0},
                            {-3, -1, 12, 0, 1, 0, 0xFF104010, 0, 0},
                            {3, -1, 12, 0, 1, 0, 0xFF104010, 0, 0}};
    // The first vertex lies at z = -2, so the triangle has to be clipped where it crosses the near
    // plane.
    WorldVertex tri[3] = {{-1, 1.5f, -2, 0, 0, -1, 0xFFFF0000, 0, 0},
                          {1.5f, 0.5f, 6, 0, 0, -1, 0xFF00FF00, 0, 0},
                          {-1.5f, -0.5f, 6, 0, 0, -1, 0xFF0000FF, 0, 0}};
    begin(0xFF000000);
    setCamera(1.0f, 50.0f);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetFVF(kWorldFvf);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floor, sizeof(WorldVertex)), D3D_OK);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(WorldVertex)), D3D_OK);
    expectMatchesReference(end(), "d3d9_draw_near_clip");
}

TEST_F(Scenes, ScaledPointSprites)
{
    // Textured sprites whose size shrinks with distance (A = B = 0, C = 0.5 as the engine sets them).
    std::vector<uint32_t> disc(16 * 16);
    // Texels are opaque white where the squared distance from centre (7.5, 7.5) is below 56 (a
    // radius of about 7.48 texels) and transparent black outside.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
            disc[size_t(y) * 16 + size_t(x)] = dx * dx + dy * dy < 56.0f ? 0xFFFFFFFF : 0x00000000;
        }
    IDirect3DTexture9* tex = makeTexture(16, 16, disc.data());
    // The layout matches D3DFVF_XYZ | D3DFVF_DIFFUSE: three floats, then a D3DCOLOR.
    struct Point {
        float x, y, z;
        D3DCOLOR color;
    } points[3] = {{-1.2f, 0.5f, 3, 0xFFFF8040}, {0.5f, 0.2f, 6, 0xFF40FF80}, {1.0f, -0.8f, 10, 0xFF4080FF}};
    begin(0xFF000000);
    setCamera();
    dev->SetTexture(0, tex);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAREF, 0x80);
    // Only texels with alpha of at least 0x80 survive, so each sprite shows as a disc with its
    // corners cut away.
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    dev->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    dev->SetRenderState(D3DRS_POINTSIZE, bits(0.8f));
    dev->SetRenderState(D3DRS_POINTSIZE_MIN, bits(1.0f));
    dev->SetRenderState(D3DRS_POINTSCALE_A, bits(0.0f));
    dev->SetRenderState(D3DRS_POINTSCALE_B, bits(0.0f));
    // Direct3D 9 scales the size by sqrt(1 / (A + B d + C d^2)); with A = B = 0 and C = 0.5 this
    // is 1.414 / d, so a sprite twice as far away is half the size, down to a minimum of 1.
    dev->SetRenderState(D3DRS_POINTSCALE_C, bits(0.5f));
    // Alpha comes from the texture alone, so vertex alpha plays no part in the alpha test.
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_POINTLIST, 3, points, sizeof(Point)), D3D_OK);
    expectMatchesReference(end(), "d3d9_draw_point_sprites");
    dev->SetTexture(0, NULL);
    tex->Release();
}

}  // namespace
}  // namespace drawtest
