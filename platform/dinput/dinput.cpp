// dinput.cpp - DirectInput 8 over the window system's input events: the
// DirectInput object makes the system keyboard (256 key bytes by scan code)
// and the system mouse (motion and wheel summed between reads, button bytes
// 0x80 while held). A key or button that went down since the last read reads
// as down once even if it is up again, so that no press falls between two
// reads. A device listens to the input events from its creation
// to its last Release; it is read only while acquired, and losing the
// window's focus unacquires it as the platform does: the next read answers
// DIERR_INPUTLOST, later ones DIERR_NOTACQUIRED until Acquire succeeds,
// which it does not for a foreground device whose window lacks the focus.
#include <cstring>

#include "../win32/window.h"
#include "platform/dinput.h"
#include "testhooks.h"

const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 16, 0x2, 256, 256, NULL};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), 16, 0x2, sizeof(DIMOUSESTATE), 7, NULL};

const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

namespace dinput {

const TestHooks *testHooks = nullptr;

} // namespace dinput

namespace {

using dinput::testHooks;

const BYTE kHeld = 0x80;

template <class Interface>
struct Counted : Interface {
    ULONG refs = 1;

    Counted()
    {
        if (testHooks)
            testHooks->objectsChanged(1);
    }
    ~Counted() override
    {
        if (testHooks)
            testHooks->objectsChanged(-1);
    }
    HRESULT QueryInterface(REFIID, void **ppvObject) override
    {
        if (ppvObject)
            *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        if (refs == 0)
            return 0;
        ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
};

enum class DeviceKind { Keyboard, Mouse };

struct Device : Counted<IDirectInputDevice8A> {
    DeviceKind kind;
    const DIDATAFORMAT *format = nullptr;
    HWND window = NULL;
    DWORD cooperation = 0;
    bool acquired = false;
    bool lost = false; // the focus went while acquired: the next read reports it
    BYTE keys[256] = {};
    DIMOUSESTATE mouse = {};
    // Keys and buttons that went down since the last read (0x80 each).
    BYTE pressedKeys[256] = {};
    BYTE pressedButtons[4] = {};

    explicit Device(DeviceKind deviceKind) : kind(deviceKind) { Win32AddInputListener(Listen, this); }
    ~Device() override { Win32RemoveInputListener(Listen, this); }

    HRESULT SetDataFormat(LPCDIDATAFORMAT lpdf) override
    {
        const DIDATAFORMAT *expected = kind == DeviceKind::Keyboard ? &c_dfDIKeyboard : &c_dfDIMouse;
        if (lpdf != expected)
            return DIERR_INVALIDPARAM;
        format = lpdf;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwFlags) override
    {
        bool oneAccess = ((dwFlags & DISCL_EXCLUSIVE) != 0) != ((dwFlags & DISCL_NONEXCLUSIVE) != 0);
        bool oneTime = ((dwFlags & DISCL_FOREGROUND) != 0) != ((dwFlags & DISCL_BACKGROUND) != 0);
        if (!oneAccess || !oneTime)
            return DIERR_INVALIDPARAM;
        window = hwnd;
        cooperation = dwFlags;
        return DI_OK;
    }

    HRESULT Acquire() override
    {
        if (!format)
            return DIERR_INVALIDPARAM;
        Win32PumpEvents();
        if ((cooperation & DISCL_FOREGROUND) && !Win32WindowHasFocus(window))
            return DIERR_OTHERAPPHASPRIO;
        if (!acquired) {
            // Motion and presses made while unacquired are not reported.
            mouse.lX = mouse.lY = mouse.lZ = 0;
            memset(pressedKeys, 0, sizeof(pressedKeys));
            memset(pressedButtons, 0, sizeof(pressedButtons));
        }
        acquired = true;
        lost = false;
        return DI_OK;
    }

    HRESULT Unacquire() override
    {
        acquired = false;
        lost = false;
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD cbData, LPVOID lpvData) override
    {
        DWORD size = kind == DeviceKind::Keyboard ? sizeof(keys) : sizeof(DIMOUSESTATE);
        if (!format || !lpvData || cbData != size)
            return DIERR_INVALIDPARAM;
        Win32PumpEvents();
        if (lost) {
            lost = false;
            return DIERR_INPUTLOST;
        }
        if (!acquired)
            return DIERR_NOTACQUIRED;
        if (kind == DeviceKind::Keyboard) {
            BYTE *read = static_cast<BYTE *>(lpvData);
            for (int i = 0; i < 256; ++i)
                read[i] = keys[i] | pressedKeys[i];
            memset(pressedKeys, 0, sizeof(pressedKeys));
        } else {
            DIMOUSESTATE *read = static_cast<DIMOUSESTATE *>(lpvData);
            *read = mouse;
            for (int i = 0; i < 4; ++i)
                read->rgbButtons[i] |= pressedButtons[i];
            memset(pressedButtons, 0, sizeof(pressedButtons));
            mouse.lX = mouse.lY = mouse.lZ = 0;
        }
        return DI_OK;
    }

    static void Listen(const Win32InputEvent *event, void *context)
    {
        static_cast<Device *>(context)->Take(*event);
    }

    void Take(const Win32InputEvent &event)
    {
        switch (event.kind) {
        case WIN32_INPUT_KEY:
            if (kind == DeviceKind::Keyboard) {
                keys[event.scanCode] = event.down ? kHeld : 0;
                if (event.down)
                    pressedKeys[event.scanCode] = kHeld;
            }
            break;
        case WIN32_INPUT_MOUSE_MOTION:
            if (kind == DeviceKind::Mouse && acquired) {
                mouse.lX += event.dx;
                mouse.lY += event.dy;
            }
            break;
        case WIN32_INPUT_MOUSE_WHEEL:
            if (kind == DeviceKind::Mouse && acquired)
                mouse.lZ += event.wheel;
            break;
        case WIN32_INPUT_MOUSE_BUTTON:
            if (kind == DeviceKind::Mouse && event.button >= 0 && event.button < 4) {
                mouse.rgbButtons[event.button] = event.down ? kHeld : 0;
                if (event.down)
                    pressedButtons[event.button] = kHeld;
            }
            break;
        case WIN32_INPUT_FOCUS:
            if (!event.down && event.window == window) {
                // Nothing stays held in a window without the focus.
                memset(keys, 0, sizeof(keys));
                memset(pressedKeys, 0, sizeof(pressedKeys));
                memset(mouse.rgbButtons, 0, sizeof(mouse.rgbButtons));
                memset(pressedButtons, 0, sizeof(pressedButtons));
                if (acquired)
                    lost = true;
                acquired = false;
            }
            break;
        }
    }
};

struct DirectInput : Counted<IDirectInput8A> {
    HRESULT CreateDevice(REFGUID rguid, LPDIRECTINPUTDEVICE8A *lplpDirectInputDevice, LPUNKNOWN pUnkOuter) override
    {
        if (!lplpDirectInputDevice)
            return E_POINTER;
        *lplpDirectInputDevice = nullptr;
        if (pUnkOuter)
            return E_NOINTERFACE;
        if (testHooks && testHooks->failCreateDevice())
            return E_FAIL;
        if (rguid == GUID_SysKeyboard)
            *lplpDirectInputDevice = new Device(DeviceKind::Keyboard);
        else if (rguid == GUID_SysMouse)
            *lplpDirectInputDevice = new Device(DeviceKind::Mouse);
        else
            return DIERR_DEVICENOTREG;
        return DI_OK;
    }
};

} // namespace

HRESULT WINAPI DirectInput8Create(HINSTANCE hinst, DWORD dwVersion, REFIID riidltf, LPVOID *ppvOut,
                                  LPUNKNOWN punkOuter)
{
    (void)hinst;
    if (!ppvOut)
        return E_POINTER;
    *ppvOut = nullptr;
    if (dwVersion < DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (riidltf != IID_IDirectInput8A || punkOuter)
        return E_NOINTERFACE;
    if (testHooks && testHooks->failCreate())
        return E_FAIL;
    *ppvOut = static_cast<IDirectInput8A *>(new DirectInput());
    return DI_OK;
}
