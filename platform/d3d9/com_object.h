// com_object.h - reference counting shared by every object of the software
// Direct3D 9 device.
//
// An object counts two kinds of references: the caller's (AddRef, Release,
// and every Get... that hands out an interface) and the device's bindings
// (a texture on a stage, a buffer on a stream, a surface as render target).
// Release returns the caller's count, as callers rely on, but an object that
// is still bound stays in memory until the binding goes, so the device never
// holds a dangling pointer.
#ifndef PLATFORM_D3D9_COM_OBJECT_H
#define PLATFORM_D3D9_COM_OBJECT_H

#include "platform/d3d9.h"

namespace sw {

template <class Interface>
struct ComObject : Interface {
    ULONG refs = 1;       // the caller's references
    ULONG bindings = 0;   // the device's references

    HRESULT QueryInterface(REFIID, void **ppvObject) override
    {
        if (ppvObject) *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        if (refs == 0) return 0;
        ULONG left = --refs;
        if (left == 0) lastReferenceGone();
        return left;
    }

    virtual void bind() { ++bindings; }
    virtual void unbind()
    {
        if (bindings > 0 && --bindings == 0 && refs == 0) destroy();
    }

protected:
    // Called when the caller's count reaches zero; the default frees the
    // object once nothing binds it any more.
    virtual void lastReferenceGone()
    {
        if (bindings == 0) destroy();
    }
    virtual void destroy() { delete this; }
};

// Takes a binding on `next` and drops the one on `*slot`, in that order, so
// that rebinding the same object never frees it.
template <class T>
inline void rebind(T *&slot, T *next)
{
    if (next) next->bind();
    T *old = slot;
    slot = next;
    if (old) old->unbind();
}

// Hands an interface to the caller, who gets a reference of its own (every
// Get... that returns an interface does this).
template <class T>
inline T *handOut(T *object)
{
    if (object) object->AddRef();
    return object;
}

}  // namespace sw

#endif
