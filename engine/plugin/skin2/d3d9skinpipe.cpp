// d3d9skinpipe.cpp - the skinned pipeline's making and unmaking, the device
// facts that choose between shader and processor skinning (read once, when
// the pipeline is made), and the node definition with its callbacks.
#include "plugin/skin2/d3d9skinpipe.h"

#include <algorithm>

#include "plugin/skin2/d3d9skinnode.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"
#include "world/pipe/p2/d3d9/d3d9render.h"
#include "world/pipe/p2/d3d9/d3d9vertexshadercallbacks.h"

namespace {

// Registers every shader keeps ahead of the bone palette.
constexpr GeUInt32 SKINFIXEDCONSTANTS = 12;
// Vertex and pixel shader version 1.1 in the low 16 bits.
constexpr DWORD SKINSHADERVERSION = 0x0101;

BOOL SkinAtomicAllInOnePipelineInit(GxPipelineNode *node);
GxPipeline *CreatePlainPipe(void);
void ReadDeviceFacts(void);

GxNodeDefinition skinAtomicAllInOneNode = {
    "nodeD3D9SkinAtomicAllInOne.gvl",
    {_geSkinD3D9AtomicAllInOneNode, NULL, NULL, SkinAtomicAllInOnePipelineInit, NULL, NULL, NULL},
    {},
    sizeof(GpSkinD3D9NodeCallbacks),
    FALSE,
    0};

} // namespace

BOOL _gpSkinPipelinesCreate(GeUInt32 pipes)
{
    if (pipes & 1)
    {
        _gpSkinGlobals.pipelines[0] = CreatePlainPipe();
        if (!_gpSkinGlobals.pipelines[0])
            return FALSE;
    }
    return TRUE;
}

BOOL _gpSkinPipelinesDestroy(void)
{
    for (GxPipeline *&pipeline : _gpSkinGlobals.pipelines)
        if (pipeline)
        {
            _gxPipelineDestroy(pipeline);
            pipeline = NULL;
        }
    return TRUE;
}

GxNodeDefinition *GxNodeDefinitionGetD3D9SkinAtomicAllInOne(void)
{
    return &skinAtomicAllInOneNode;
}

BOOL _geD3D9SkinUseVertexShader(const GpAtomic *atomic)
{
    const GpGeometry *geometry = atomic->geometry;
    GECHECK(NULL != geometry, FALSE);
    const GpSkin *skin = GpSkinGeometryGetSkin(geometry);
    return _gpSkinGlobals.platform.hardwareTnL && _gpSkinGlobals.platform.useVertexShaders &&
                   skin && skin->platformData.maxNumBones <= _gpSkinGlobals.platform.maxNumBones
               ? TRUE
               : FALSE;
}

BOOL _geD3D9SkinNeedsAManagedVertexBuffer(const GpAtomic *atomic)
{
    if (!_gpSkinGlobals.platform.hardwareTnL)
        return TRUE;
    const GpSkin *skin = atomic->geometry ? GpSkinGeometryGetSkin(atomic->geometry) : NULL;
    return _gpSkinGlobals.platform.useVertexShaders && skin &&
                   skin->platformData.maxNumBones <= _gpSkinGlobals.platform.maxNumBones
               ? TRUE
               : FALSE;
}

namespace {

BOOL SkinAtomicAllInOnePipelineInit(GxPipelineNode *node)
{
    GpSkinD3D9NodeCallbacks *callbacks = (GpSkinD3D9NodeCallbacks *)node->privateData;
    callbacks->render = _gxD3D9DefaultRenderCallback;
    callbacks->lighting = _geD3D9AtomicDefaultLightingCallback;
    callbacks->vertexShader = {};
    if (_gpSkinGlobals.platform.useVertexShaders)
        callbacks->vertexShader = {_gpD3D9SkinVertexShaderBeginCallBack,
                                   _gxD3D9VertexShaderDefaultLightingCallBack,
                                   _gxD3D9VertexShaderDefaultGetMaterialShaderCallBack,
                                   _gxD3D9VertexShaderDefaultMeshRenderCallBack,
                                   _gxD3D9VertexShaderDefaultEndCallBack};
    return TRUE;
}

GxPipeline *CreatePlainPipe(void)
{
    ReadDeviceFacts();
    GxPipeline *pipeline = GxPipelineCreate();
    if (!pipeline)
        return NULL;
    pipeline->pluginId = gpSKINPLUGINID;
    pipeline->pluginExtraData = gpSKINTYPEGENERIC;
    GxPipeline *lpipe = GxPipelineLock(pipeline);
    if (!lpipe ||
        !GxLockedPipeAddFragment(lpipe, NULL, &skinAtomicAllInOneNode, (GxNodeDefinition *)NULL))
    {
        _gxPipelineDestroy(pipeline);
        return NULL;
    }
    lpipe = GxLockedPipeUnlock(lpipe);
    GEASSERT(pipeline == (GxPipeline *)lpipe);
    return pipeline;
}

// The shader path needs hardware transform and lighting and shaders of
// version 1.1 or later; its bone palette is what the constants hold after
// the registers every shader keeps ahead of it.
void ReadDeviceFacts(void)
{
    const D3DCAPS9 *caps = GeD3D9GetCaps();
    GpSkinPlatform &platform = _gpSkinGlobals.platform;
    platform.hardwareTnL = (caps->DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? TRUE : FALSE;
    platform.useVertexShaders = platform.hardwareTnL &&
                                (caps->VertexShaderVersion & 0xFFFF) >= SKINSHADERVERSION &&
                                (caps->PixelShaderVersion & 0xFFFF) >= SKINSHADERVERSION;
    // The generated shaders address at most 256 registers, as the world's
    // shader cache counts them.
    platform.maxNumConstants =
        platform.useVertexShaders ? std::min<GeUInt32>(caps->MaxVertexShaderConst, 256) : 0;
    platform.maxNumBones = platform.maxNumConstants >= SKINFIXEDCONSTANTS
                               ? (platform.maxNumConstants - SKINFIXEDCONSTANTS) / 3
                               : 0;
}

} // namespace
