// d3d9material.cpp - the device material: set directly, or derived from a
// material's surface properties, its colour and the ambient light, and sent
// only when something it depends on changed.
#include "driver/d3d9/d3d9rendstate.h"

#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9error.h"

#include <cstring>

// Module state.
namespace
{
// Surface properties last turned into the material; valid is cleared by
// GeD3D9SetMaterial so that the next surface-property set always sends.
struct SurfacePropertyShadow
{
    // FALSE after a clear or after GeD3D9SetMaterial. While FALSE, the next surface-property set
    // skips the equality shortcut.
    BOOL valid;
    // Bit patterns from D3D9RealBits, compared as integers rather than as reals.
    GeUInt32 diffuseBits;
    GeUInt32 ambientBits;
    // The colour's four bytes copied into one word for a single comparison.
    GeUInt32 color;
    // Holds only the prelit and modulate flags, so other flag bits never force a rebuild.
    GeUInt32 key;
    // Ambient light captured at the last build, so a change to _geD3D9AmbientLight alone causes a
    // resend.
    GeReal ambientLight[3];
};

// Material last sent by either function. GeD3D9SetSurfaceProperties rebuilds it in place.
D3DMATERIAL9 LastMaterial;
SurfacePropertyShadow LastSurfaceProps;

GeUInt32 PackD3DColor(const GeRGBA *color);
} // namespace

// Read by GeD3D9SetSurfaceProperties only. Changing it sends nothing until the next call.
GeRGBAReal _geD3D9AmbientLight = {0.0f, 0.0f, 0.0f, 1.0f};

// Compares the whole struct byte for byte. On a change the surface shadow is invalidated because
// LastMaterial no longer matches what the shadowed properties would build.
BOOL GeD3D9SetMaterial(const D3DMATERIAL9 *material)
{
    if (std::memcmp(material, &LastMaterial, sizeof(D3DMATERIAL9)) == 0)
    {
        return TRUE;
    }
    LastMaterial = *material;
    LastSurfaceProps.valid = FALSE;
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetMaterial(material),
                             "IDirect3DDevice9_SetMaterial(_GeD3DDevice, (const D3DMATERIAL9 *)material)");
    return SUCCEEDED(hr);
}

BOOL GeD3D9SetSurfaceProperties(const GeSurfaceProperties *surfaceProps, const GeRGBA *color,
                                GeUInt32 flags)
{
    if (surfaceProps == NULL)
    {
        GED3D9ASSERTTEXT("surfaceProps != NULL");
        return FALSE;
    }
    if (color == NULL)
    {
        GED3D9ASSERTTEXT("color != NULL");
        return FALSE;
    }
    // Only reported; the material is still built.
    if ((flags & gxGEOMETRY_LIGHT) == 0)
    {
        GED3D9ASSERTTEXT("(flags & gxGEOMETRY_LIGHT) != 0");
    }

    GeUInt32 key = flags & (gxGEOMETRY_PRELIT | gxGEOMETRY_MODULATEMATERIALCOLOR);
    GeUInt32 diffuseBits = D3D9RealBits(surfaceProps->diffuse);
    GeUInt32 ambientBits = D3D9RealBits(surfaceProps->ambient);
    GeUInt32 packedColor;
    std::memcpy(&packedColor, color, sizeof(packedColor));
    const GeRGBAReal *light = &_geD3D9AmbientLight;
    // A hit returns before any render state is set, leaving the states from the last build in
    // place.
    if (LastSurfaceProps.valid && LastSurfaceProps.diffuseBits == diffuseBits &&
        LastSurfaceProps.ambientBits == ambientBits && LastSurfaceProps.color == packedColor &&
        LastSurfaceProps.key == key && LastSurfaceProps.ambientLight[0] == light->red &&
        LastSurfaceProps.ambientLight[1] == light->green && LastSurfaceProps.ambientLight[2] == light->blue)
    {
        return TRUE;
    }
    LastSurfaceProps.valid = TRUE;
    LastSurfaceProps.diffuseBits = diffuseBits;
    LastSurfaceProps.ambientBits = ambientBits;
    LastSurfaceProps.color = packedColor;
    LastSurfaceProps.key = key;
    LastSurfaceProps.ambientLight[0] = light->red;
    LastSurfaceProps.ambientLight[1] = light->green;
    LastSurfaceProps.ambientLight[2] = light->blue;

    const BOOL prelit = (flags & gxGEOMETRY_PRELIT) != 0;
    const BOOL opaqueWhite = color->red == 255 && color->green == 255 && color->blue == 255 && color->alpha == 255;
    const GeReal diffuse = surfaceProps->diffuse;
    const GeReal ambient = surfaceProps->ambient;
    D3DMATERIAL9 *m = &LastMaterial;

    // Plain case: the diffuse is grey from the scalar, e.g. 0.8 gives (0.8, 0.8, 0.8, 1), and the
    // ambient is the light times the ambient factor. For prelit geometry, vertex colour 1 feeds
    // the emissive term.
    if ((flags & gxGEOMETRY_MODULATEMATERIALCOLOR) == 0 || opaqueWhite)
    {
        m->Diffuse.r = diffuse;
        m->Diffuse.g = diffuse;
        m->Diffuse.b = diffuse;
        m->Diffuse.a = 1.0f;
        GeD3D9SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
        GeD3D9SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
        GeD3D9SetRenderState(D3DRS_COLORVERTEX, prelit ? 1 : 0);
        GeD3D9SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, prelit ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        // Exactly 1.0 copies the light without multiplying, which gives the same values.
        if (ambient == 1.0f)
        {
            m->Ambient.r = light->red;
            m->Ambient.g = light->green;
            m->Ambient.b = light->blue;
        }
        else
        {
            m->Ambient.r = light->red * ambient;
            m->Ambient.g = light->green * ambient;
            m->Ambient.b = light->blue * ambient;
        }
        m->Emissive.r = 0.0f;
        m->Emissive.g = 0.0f;
        m->Emissive.b = 0.0f;
    }
    else
    {
        // Modulated case: each colour byte is scaled by 1/255 times the factor. Example: red 128
        // with diffuse 0.5 gives 128 × 0.5 / 255 ≈ 0.251. Alpha comes from the colour alone.
        const GeReal recip255 = 0.003921569f;
        const GeReal s = diffuse * recip255;
        const GeReal a = ambient * recip255;
        m->Diffuse.r = (GeReal)color->red * s;
        m->Diffuse.g = (GeReal)color->green * s;
        m->Diffuse.b = (GeReal)color->blue * s;
        m->Diffuse.a = (GeReal)color->alpha * recip255;
        const GeReal litR = (GeReal)color->red * light->red * a;
        const GeReal litG = (GeReal)color->green * light->green * a;
        const GeReal litB = (GeReal)color->blue * light->blue * a;
        // Prelit: the ambient render state carries the packed colour and vertex colour 1 drives
        // ambient, so the lit material colour moves to emissive.
        if (prelit)
        {
            GeD3D9SetRenderState(D3DRS_AMBIENT, PackD3DColor(color));
            GeD3D9SetRenderState(D3DRS_COLORVERTEX, 1);
            GeD3D9SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
            GeD3D9SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
            m->Ambient.r = 0.0f;
            m->Ambient.g = 0.0f;
            m->Ambient.b = 0.0f;
            m->Emissive.r = litR;
            m->Emissive.g = litG;
            m->Emissive.b = litB;
        }
        else
        {
            GeD3D9SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
            GeD3D9SetRenderState(D3DRS_COLORVERTEX, 0);
            GeD3D9SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
            GeD3D9SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
            m->Ambient.r = litR;
            m->Ambient.g = litG;
            m->Ambient.b = litB;
            m->Emissive.r = 0.0f;
            m->Emissive.g = 0.0f;
            m->Emissive.b = 0.0f;
        }
    }
    // Shared tail for every branch: opaque ambient and emissive, and no specular.
    m->Ambient.a = 1.0f;
    m->Emissive.a = 1.0f;
    m->Specular.r = 0.0f;
    m->Specular.g = 0.0f;
    m->Specular.b = 0.0f;
    m->Specular.a = 1.0f;
    m->Power = 0.0f;

    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetMaterial(&LastMaterial),
                             "IDirect3DDevice9_SetMaterial(_GeD3DDevice, &LastMaterial)");
    return SUCCEEDED(hr);
}

// Both shadows are zeroed, so the next surface-property set always rebuilds.
void D3D9MaterialCacheClear(void)
{
    std::memset(&LastMaterial, 0, sizeof(LastMaterial));
    std::memset(&LastSurfaceProps, 0, sizeof(LastSurfaceProps));
}

namespace
{
// Packs the colour into D3DCOLOR order with alpha in the top byte. Example: r 255, g 128, b 0, a
// 255 gives 0xFFFF8000.
GeUInt32 PackD3DColor(const GeRGBA *color)
{
    return ((GeUInt32)color->alpha << 24) | ((GeUInt32)color->red << 16) | ((GeUInt32)color->green << 8) |
           (GeUInt32)color->blue;
}
} // namespace
