// com.cpp - COM creation of the DirectMusic loader and performance, and the
// identifiers of the DirectMusic classes, interfaces and parameters.
#include "../dsound/mixer.h"
#include "music_objects.h"

// These identifiers are matched by value. CoCreateInstance picks a class by them, and the loader
// and performance check the classes, interfaces and parameters asked for against them. Any other
// value is refused.
const CLSID CLSID_DirectMusicLoader = {0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const CLSID CLSID_DirectMusicPerformance = {0xD2AC2881, 0xB39B, 0x11D1,
                                            {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const CLSID CLSID_DirectMusicSegment = {0xD2AC2882, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const IID IID_IDirectMusicLoader8 = {0x19E7C08C, 0x0A44, 0x4E6A, {0xA1, 0x16, 0x59, 0x5A, 0x7C, 0xD5, 0xDE, 0x8C}};
const IID IID_IDirectMusicPerformance8 = {0x679C4137, 0xC62E, 0x4147,
                                          {0xB2, 0xB4, 0x9D, 0x56, 0x9A, 0xCB, 0x25, 0x4C}};
const IID IID_IDirectMusicSegment8 = {0xC6784488, 0x41A3, 0x418F, {0xAA, 0x15, 0xB3, 0x50, 0x93, 0xBA, 0x42, 0xD4}};
const GUID GUID_DirectMusicAllTypes = {0xD2AC2893, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
const GUID GUID_PerfMasterVolume = {0xD2AC28B1, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};

// Only two classes are made here, and each answers to exactly one interface. Bad arguments are
// refused before the test hook is asked.
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID *ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = NULL;
    // A non-null pUnkOuter asks for aggregation, which these objects do not offer. The context
    // must include at least one in-process bit.
    if (pUnkOuter || !(dwClsContext & CLSCTX_INPROC))
        return E_INVALIDARG;
    HRESULT failure;
    // A failure chosen by the test hook is returned as given, after *ppv has been cleared, so
    // callers see the same null result as on a real failure.
    if (audio::ShouldFail(AUDIO_TEST_CO_CREATE_INSTANCE, &failure))
        return failure;
    if (rclsid == CLSID_DirectMusicLoader) {
        if (riid != IID_IDirectMusicLoader8)
            return E_NOINTERFACE;
        *ppv = dmusic::NewLoader();
        // The new object starts with one reference, which belongs to the caller.
        return S_OK;
    }
    if (rclsid == CLSID_DirectMusicPerformance) {
        if (riid != IID_IDirectMusicPerformance8)
            return E_NOINTERFACE;
        *ppv = dmusic::NewPerformance();
        return S_OK;
    }
    // Any other class, the segment class included, is reported as not registered. Segments are
    // made by the loader.
    return REGDB_E_CLASSNOTREG;
}
