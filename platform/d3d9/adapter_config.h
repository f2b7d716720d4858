// adapter_config.h - the one adapter of the software Direct3D 9 device as it
// describes itself: capabilities, identifier, desktop mode, display modes,
// format support, multisampling and the video-memory budget. A capability
// profile fills it; tests may change single answers (testing_d3d9.h).
#ifndef PLATFORM_D3D9_ADAPTER_CONFIG_H
#define PLATFORM_D3D9_ADAPTER_CONFIG_H

#include <cstdint>

#include "platform/d3d9.h"

// Format support, as CheckDeviceFormat and the Create... calls see it.
#define D3D9_TEST_FORMAT_TEXTURE 0x01       // 2D textures (and plain surfaces)
#define D3D9_TEST_FORMAT_CUBE 0x02          // cube textures
#define D3D9_TEST_FORMAT_RENDERTARGET 0x04  // render-target textures and surfaces
#define D3D9_TEST_FORMAT_DEPTHSTENCIL 0x08  // depth-stencil surfaces
#define D3D9_TEST_FORMAT_AUTOGEN 0x10       // automatic mipmaps

// ValidateDevice's answer: by default the device decides.
typedef enum D3D9TestValidate {
    D3D9_TEST_VALIDATE_DEVICE,   // the device decides
    D3D9_TEST_VALIDATE_PASS,     // D3D_OK, 1 pass
    D3D9_TEST_VALIDATE_FAIL      // D3DERR_TOOMANYOPERATIONS
} D3D9TestValidate;

namespace sw {

struct AdapterConfig {
    D3DCAPS9 caps;
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DDISPLAYMODE desktop;
    bool depthStencilMatch;
    DWORD multiSampleQuality[17];   // quality levels per D3DMULTISAMPLE_TYPE; 0 = unsupported
    uint64_t videoMemory;
    D3D9TestValidate validate;
    bool strictReset;
    bool scrambleDiscard;
};

// The adapter's current description (the default profile until a test
// chooses another).
AdapterConfig &adapterConfig();

// Fills the description with the default profile's answers; the testing
// library's other profiles change some of them afterwards.
void applyDefaultProfile();

// D3D9_TEST_FORMAT_* flags of a format (0 for formats the adapter lacks),
// and a change of them for a format the adapter has.
DWORD formatSupport(D3DFORMAT format);
void setFormatSupport(D3DFORMAT format, DWORD flags);

// Display modes of a format, in a fixed order; FALSE past the end.
UINT displayModeCount(D3DFORMAT format);
bool displayMode(D3DFORMAT format, UINT index, D3DDISPLAYMODE *mode);

}  // namespace sw

#endif
