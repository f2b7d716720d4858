// sound_buffer.h - a DirectSound buffer: the bytes the program locks and
// writes, the copy converted for the mixer at each unlock, and where it is in
// playing that copy. Duplicates share the bytes.
#ifndef PLATFORM_DSOUND_SOUND_BUFFER_H
#define PLATFORM_DSOUND_SOUND_BUFFER_H

#include <atomic>
#include <memory>
#include <vector>

#include "platform/dsound.h"

namespace audio {

// The bytes behind a buffer and its duplicates; version counts unlocks, so
// that a duplicate knows its converted copy is stale.
struct BufferStorage {
    WAVEFORMATEX format;
    std::vector<uint8_t> bytes;
    unsigned version = 0;
};

// Checks a format the mixer can play: DS_OK, DSERR_BADFORMAT.
HRESULT CheckFormat(const WAVEFORMATEX *format);

class SoundBuffer : public IDirectSoundBuffer {
public:
    // A secondary buffer over storage, or the primary buffer (storage NULL).
    SoundBuffer(DWORD flags, std::shared_ptr<BufferStorage> storage);
    SoundBuffer *Duplicate();

    HRESULT QueryInterface(REFIID riid, void **ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetStatus(LPDWORD pdwStatus) override;
    HRESULT Lock(DWORD dwOffset, DWORD dwBytes, LPVOID *ppvAudioPtr1, LPDWORD pdwAudioBytes1,
                 LPVOID *ppvAudioPtr2, LPDWORD pdwAudioBytes2, DWORD dwFlags) override;
    HRESULT Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2, DWORD dwAudioBytes2) override;
    HRESULT Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) override;
    HRESULT Stop() override;
    HRESULT SetCurrentPosition(DWORD dwNewPosition) override;
    HRESULT SetVolume(LONG lVolume) override;
    HRESULT SetPan(LONG lPan) override;
    HRESULT SetFrequency(DWORD dwFrequency) override;
    HRESULT SetFormat(LPCWAVEFORMATEX pcfxFormat) override;
    HRESULT Restore() override;

    // Mixer side (lock held): adds the buffer's next frames.
    void Mix(float *stereo, int frames);
    // Test side (lock held): the device was taken away.
    void Lose();

private:
    ~SoundBuffer() override;
    // Converts the storage's bytes at the current frequency for the mixer.
    void Convert();
    DWORD Frequency() const;
    void UpdateGains();

    std::atomic<ULONG> references{1};
    const DWORD flags;
    std::shared_ptr<BufferStorage> storage; // NULL for the primary buffer
    WAVEFORMATEX primaryFormat;
    // What the mixer plays: float stereo frames at the output rate.
    std::shared_ptr<const std::vector<float>> frames;
    unsigned convertedVersion = ~0u;
    DWORD frequency = DSBFREQUENCY_ORIGINAL;
    LONG volume = 0, pan = 0;
    float leftGain = 1.0f, rightGain = 1.0f;
    bool playing = false, looping = false, lost = false;
    size_t position = 0; // next frame of `frames`
};

} // namespace audio

#endif
