// matfxdescribe.cpp - material effects as text.
#include "support/matfxdescribe.h"

#include <cstdio>

#include "plugin/matfx/gpmatfx.h"

namespace
{
std::string Name(GeTexture *texture)
{
    // A missing texture is shown as "-", so every slot keeps the same number of fields.
    return texture ? GeTextureGetName(texture) : "-";
}

std::string Real(GeReal value)
{
    char text[32];
    // %g gives at most six significant digits, so a float such as 0.1f prints as "0.1" and not
    // with its binary tail.
    snprintf(text, sizeof(text), "%g", (double)value);
    return text;
}
} // namespace

std::string DescribeEffects(const GpMaterial *material)
{
    const GpMatFXMaterialData *data = _gpMatFXMaterialData(material);
    // A material with no extension data, or with the null effect kind, is described only as
    // "none".
    if (!data || data->flags == gpMATFXEFFECTNULL)
        return "none";
    std::string text = "kind " + std::to_string(data->flags);
    // Every slot in the array is listed. A slot of a type with no case below adds only its type
    // number in brackets.
    for (const GpMatFXEffectSlot &slot : data->slot)
    {
        text += " [" + std::to_string(slot.effectType);
        switch (slot.effectType)
        {
        case gpMATFXSLOTBUMPMAP:
            text += " " + Name(slot.data.bumpMap.bumpedTexture) + " " +
                    Name(slot.data.bumpMap.texture) + " " + Real(slot.data.bumpMap.coef) + " " +
                    Real(slot.data.bumpMap.invBumpWidth);
            break;
        case gpMATFXSLOTENVMAP:
            text += " " + Name(slot.data.envMap.texture) + " " + Real(slot.data.envMap.coef) + " " +
                    std::to_string(slot.data.envMap.useFrameBufferAlpha);
            break;
        case gpMATFXSLOTDUAL:
            text += " " + Name(slot.data.dual.texture) + " " +
                    std::to_string(slot.data.dual.srcBlendMode) + " " +
                    std::to_string(slot.data.dual.dstBlendMode);
            break;
        default:
            break;
        }
        text += "]";
    }
    return text;
}

