// adapter_config.h - the one adapter of the software Direct3D 9 device as it
// describes itself: capabilities, identifier, desktop mode, display modes,
// format support, multisampling and the video-memory budget. A capability
// profile fills it; tests may change single answers (testing_d3d9.h).
#ifndef PLATFORM_D3D9_ADAPTER_CONFIG_H
#define PLATFORM_D3D9_ADAPTER_CONFIG_H

#include "platform/testing_d3d9.h"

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

// D3D9_TEST_FORMAT_* flags of a format (0 for formats the adapter lacks).
DWORD formatSupport(D3DFORMAT format);

// Display modes of a format, in a fixed order; FALSE past the end.
UINT displayModeCount(D3DFORMAT format);
bool displayMode(D3DFORMAT format, UINT index, D3DDISPLAYMODE *mode);

}  // namespace sw

#endif
