// direct_sound.cpp - the DirectSound object: the cooperative level and the
// making and duplicating of buffers, each checked as the platform checks it.
#include <atomic>
#include <memory>

#include "mixer.h"
#include "platform/dsound.h"
#include "sound_buffer.h"

const GUID GUID_NULL = {};

namespace {

class DirectSound : public IDirectSound8 {
public:
    // Each DirectSound object holds the shared output from construction until its private
    // destructor releases it, so the device stays open while any object or buffer made here is
    // alive.
    DirectSound() { audio::AcquireOutput(); }

    // Offers no further interfaces: any request fails, and a given out pointer is cleared so the
    // caller never keeps a stale one.
    HRESULT QueryInterface(REFIID, void **ppvObject) override
    {
        if (ppvObject)
            *ppvObject = NULL;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    // The count starts at 1 for the creator; the Release that brings it to 0 logs and deletes,
    // which is the only way the private destructor runs.
    ULONG Release() override
    {
        ULONG left = --references;
        if (left == 0) {
            audio::Log("Release DirectSound");
            delete this;
        }
        return left;
    }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER *buffer, LPUNKNOWN outer) override
    {
        // The out pointer is cleared before any other check, so on every failure below the caller
        // gets NULL.
        if (!buffer)
            return DSERR_INVALIDPARAM;
        *buffer = NULL;
        if (!desc || outer || desc->dwSize != sizeof(DSBUFFERDESC))
            return DSERR_INVALIDPARAM;
        HRESULT failure;
        // A test may force the call to fail here, after the arguments have passed and before
        // anything is made.
        if (audio::ShouldFail(AUDIO_TEST_CREATE_SOUND_BUFFER, &failure))
            return failure;
        // The primary buffer takes no size or format and gets no storage; its SoundBuffer only
        // stands for the mix itself.
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat)
                return DSERR_INVALIDPARAM;
            audio::Log("CreateSoundBuffer primary flags=0x%x", desc->dwFlags);
            *buffer = new audio::SoundBuffer(desc->dwFlags, nullptr);
            return DS_OK;
        }
        HRESULT format = audio::CheckFormat(desc->lpwfxFormat);
        if (FAILED(format))
            return format;
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
            return DSERR_INVALIDPARAM;
        const WAVEFORMATEX *f = desc->lpwfxFormat;
        audio::Log("CreateSoundBuffer flags=0x%x bytes=%u format=%u,%u,%u,%u", desc->dwFlags, desc->dwBufferBytes,
                   f->wFormatTag, f->nChannels, f->nSamplesPerSec, f->wBitsPerSample);
        // The bytes start as silence in the buffer's own format: unsigned 8-bit centres on 0x80
        // and signed 16-bit on 0.
        auto storage = std::make_shared<audio::BufferStorage>();
        storage->format = *f;
        storage->format.cbSize = 0;
        storage->bytes.assign(desc->dwBufferBytes, f->wBitsPerSample == 8 ? 0x80 : 0x00);
        *buffer = new audio::SoundBuffer(desc->dwFlags, storage);
        // The platform has no 3D virtualisation to offer the software mixer.
        bool wants3D = (desc->dwFlags & DSBCAPS_CTRL3D) && desc->guid3DAlgorithm != GUID_NULL;
        // DS_NO_VIRTUALIZATION is a success code: the buffer is made either way, and that code is
        // returned only when 3D control and a non-null algorithm were both asked for.
        return wants3D ? DS_NO_VIRTUALIZATION : DS_OK;
    }

    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER *duplicate) override
    {
        if (!duplicate)
            return DSERR_INVALIDPARAM;
        *duplicate = NULL;
        // Only buffers made by this DirectSound can be duplicated; any other object fails the cast
        // and the call.
        auto *buffer = dynamic_cast<audio::SoundBuffer *>(original);
        if (!buffer)
            return DSERR_INVALIDPARAM;
        audio::Log("DuplicateSoundBuffer");
        *duplicate = buffer->Duplicate();
        return *duplicate ? DS_OK : DSERR_INVALIDCALL;
    }

    HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) override
    {
        // Requires a window and a level within the defined range; beyond the test hook and the
        // log, the level changes nothing.
        if (!hwnd || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        HRESULT failure;
        if (audio::ShouldFail(AUDIO_TEST_SET_COOPERATIVE_LEVEL, &failure))
            return failure;
        audio::Log("SetCooperativeLevel %u", level);
        return DS_OK;
    }

private:
    ~DirectSound() override { audio::ReleaseOutput(); }
    std::atomic<ULONG> references{1};
};

} // namespace

HRESULT WINAPI DirectSoundCreate8(LPCGUID pcGuidDevice, LPDIRECTSOUND8 *ppDS8, LPUNKNOWN pUnkOuter)
{
    if (!ppDS8)
        return DSERR_INVALIDPARAM;
    *ppDS8 = NULL;
    if (pUnkOuter)
        return DSERR_INVALIDPARAM;
    // Only the default device, given as NULL or GUID_NULL, is supported.
    if (pcGuidDevice && *pcGuidDevice != GUID_NULL)
        return DSERR_NODRIVER;
    HRESULT failure;
    if (audio::ShouldFail(AUDIO_TEST_DIRECT_SOUND_CREATE, &failure))
        return failure;
    audio::Log("DirectSoundCreate8");
    *ppDS8 = new DirectSound;
    return DS_OK;
}
