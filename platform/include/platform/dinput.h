// dinput.h - DirectInput 8 as the game calls it: the DirectInput object, the
// system keyboard and mouse devices read by immediate state, their data
// formats, cooperative levels and result codes. Our own implementation
// (platform/dinput/) listens to the window system's input events.
#ifndef PLATFORM_DINPUT_H
#define PLATFORM_DINPUT_H

#include "platform/win32.h"

#define DIRECTINPUT_VERSION 0x0800

#define DI_OK S_OK
#define DIERR_INPUTLOST ((HRESULT)0x8007001Eu)
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000Cu)
#define DIERR_OTHERAPPHASPRIO ((HRESULT)0x80070005u)
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_DEVICENOTREG ((HRESULT)0x80040154u)
#define DIERR_OLDDIRECTINPUTVERSION ((HRESULT)0x8007047Eu)

#define DISCL_EXCLUSIVE 0x00000001
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008

// The wheel's motion per notch in lZ.
#define WHEEL_DELTA 120

typedef struct _DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    LPVOID rgodf;
} DIDATAFORMAT, *LPDIDATAFORMAT;
typedef const DIDATAFORMAT *LPCDIDATAFORMAT;

// 256 bytes by scan code, and the 16-byte mouse state below.
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse;

// Relative motion since the last read; a held button's byte is 0x80.
typedef struct _DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
} DIMOUSESTATE, *LPDIMOUSESTATE;

extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const IID IID_IDirectInput8A;

struct IDirectInputDevice8A : IUnknown {
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT lpdf) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwFlags) = 0;
    // DIERR_OTHERAPPHASPRIO while a foreground device's window lacks the focus.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // After the window loses the focus the first read answers
    // DIERR_INPUTLOST and later ones DIERR_NOTACQUIRED until Acquire.
    virtual HRESULT GetDeviceState(DWORD cbData, LPVOID lpvData) = 0;
};
typedef IDirectInputDevice8A *LPDIRECTINPUTDEVICE8A;

struct IDirectInput8A : IUnknown {
    virtual HRESULT CreateDevice(REFGUID rguid, LPDIRECTINPUTDEVICE8A *lplpDirectInputDevice,
                                 LPUNKNOWN pUnkOuter) = 0;
};
typedef IDirectInput8A *LPDIRECTINPUT8A;

HRESULT WINAPI DirectInput8Create(HINSTANCE hinst, DWORD dwVersion, REFIID riidltf, LPVOID *ppvOut,
                                  LPUNKNOWN punkOuter);

#endif
