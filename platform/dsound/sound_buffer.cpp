// sound_buffer.cpp - DirectSound buffers over the shared mixer. Lock hands
// out the buffer's own bytes; Unlock converts a copy to the output's float
// stereo at the output rate (SDL_AudioStream), so that what the program
// wrote is what is heard. Play, Stop and the position follow the platform:
// a buffer still playing goes on, one that played to its end starts again,
// Stop pauses and a position of 0 rewinds.
#include "sound_buffer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "mixer.h"

namespace {

// The mixer's source that plays every live buffer; the list serves the
// lost-buffer hook too (mixer lock). Never destroyed, as the mixer's own
// state is not: the audio thread may mix while the program ends.
class Effects : public audio::Source {
public:
    // Runs under the mixer lock, so no buffer can join, leave or change while it is summed; each
    // buffer adds to the output rather than overwriting it.
    void Mix(float *stereo, int frames) override
    {
        for (audio::SoundBuffer *buffer : liveBuffers)
            buffer->Mix(stereo, frames);
    }

    // Every SoundBuffer, the primary one included, from its construction to its destruction; read
    // and changed only under the mixer lock.
    std::set<audio::SoundBuffer *> liveBuffers;
};

// Made and added to the mixer on first use; call it without the mixer lock.
Effects &TheEffects()
{
    // Made once; AddSource takes the mixer lock, so a first call made while that lock is held
    // would deadlock on the non-recursive mutex.
    static Effects *const effects = [] {
        Effects *made = new Effects;
        audio::AddSource(made);
        return made;
    }();
    return *effects;
}

// The buffer's whole frames as float stereo at its own rate: 8-bit samples
// are unsigned around 0x80, 16-bit ones signed.
std::vector<float> ToFloatStereo(const std::vector<uint8_t> &bytes, const WAVEFORMATEX &format)
{
    // A trailing partial frame is dropped: 10 bytes of 16-bit stereo (nBlockAlign 4) give 2
    // frames, and the last 2 bytes are ignored.
    size_t frames = bytes.size() / format.nBlockAlign;
    std::vector<float> out(frames * 2);
    const uint8_t *p = bytes.data();
    auto nextSample = [&p, &format]() {
        if (format.wBitsPerSample == 8) {
            // 0x80 becomes 0.0, 0x00 becomes -1.0 and 0xFF becomes 127/128.
            float sample = ((int)*p - 0x80) / 128.0f;
            p += 1;
            return sample;
        }
        // Little-endian signed: 0x8000 becomes -1.0 and 0x7FFF just under 1.0.
        float sample = (int16_t)(p[0] | (p[1] << 8)) / 32768.0f;
        p += 2;
        return sample;
    };
    for (size_t i = 0; i < frames; ++i) {
        float left = nextSample();
        out[2 * i] = left;
        // Mono frames are copied to both channels.
        out[2 * i + 1] = format.nChannels == 2 ? nextSample() : left;
    }
    return out;
}

// Resamples float stereo to the output rate. (SDL resamples float cleanly;
// it pads other formats with bytes that are not silence.)
std::vector<float> ConvertBytes(const std::vector<uint8_t> &bytes, const WAVEFORMATEX &format, DWORD rate)
{
    std::vector<float> in = ToFloatStereo(bytes, format);
    // No resampling is needed at the output's rate, and nothing is done for an empty buffer.
    if (rate == (DWORD)audio::outputRate || in.empty())
        return in;
    std::vector<float> out;
    SDL_AudioStream *stream = SDL_NewAudioStream(AUDIO_F32SYS, 2, (int)rate, AUDIO_F32SYS, 2, audio::outputRate);
    // Without a stream the result is empty, so the buffer has no frames and Mix stops it at once.
    if (!stream)
        return out;
    if (SDL_AudioStreamPut(stream, in.data(), (int)(in.size() * sizeof(float))) == 0 &&
        SDL_AudioStreamFlush(stream) == 0) {
        int available = SDL_AudioStreamAvailable(stream);
        // Rounded down to whole stereo frames: 2 floats each.
        out.resize((size_t)available / sizeof(float) / 2 * 2);
        int got = SDL_AudioStreamGet(stream, out.data(), (int)(out.size() * sizeof(float)));
        // Trims to what Get really returned; a failed Get (negative) leaves nothing.
        out.resize(got > 0 ? (size_t)got / sizeof(float) / 2 * 2 : 0);
    }
    SDL_FreeAudioStream(stream);
    return out;
}

} // namespace

namespace audio {

HRESULT CheckFormat(const WAVEFORMATEX *format)
{
    if (!format)
        return DSERR_INVALIDPARAM;
    // The sizes must agree exactly: 22050 Hz 16-bit stereo needs nBlockAlign 4 and nAvgBytesPerSec
    // 88200.
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels < 1 || format->nChannels > 2 ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) ||
        format->nSamplesPerSec < DSBFREQUENCY_MIN || format->nSamplesPerSec > DSBFREQUENCY_MAX ||
        format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8 ||
        format->nAvgBytesPerSec != format->nSamplesPerSec * format->nBlockAlign)
        return DSERR_BADFORMAT;
    return DS_OK;
}

SoundBuffer::SoundBuffer(DWORD flags, std::shared_ptr<BufferStorage> storage)
    : flags(flags), storage(std::move(storage)), primaryFormat()
{
    // A primary buffer reports 22050 Hz 8-bit stereo until SetFormat replaces it.
    primaryFormat.wFormatTag = WAVE_FORMAT_PCM;
    primaryFormat.nChannels = 2;
    primaryFormat.nSamplesPerSec = 22050;
    primaryFormat.wBitsPerSample = 8;
    primaryFormat.nBlockAlign = 2;
    primaryFormat.nAvgBytesPerSec = 44100;
    AcquireOutput();
    // Converting at once lets a buffer played before any Unlock play its initial silence.
    if (this->storage)
        Convert();
    // The effects are fetched before the lock is taken, because their first use takes that same
    // lock to join the mixer.
    Effects &effects = TheEffects();
    std::lock_guard<std::mutex> lock(MixerLock());
    effects.liveBuffers.insert(this);
}

SoundBuffer::~SoundBuffer()
{
    {
        // Leaving the set under the lock means the audio thread can never mix a buffer that is
        // being destroyed; only then is the output released.
        Effects &effects = TheEffects();
        std::lock_guard<std::mutex> lock(MixerLock());
        effects.liveBuffers.erase(this);
    }
    ReleaseOutput();
}

SoundBuffer *SoundBuffer::Duplicate()
{
    // The copy shares the storage, so bytes written through either buffer are the other's too; it
    // starts stopped at position 0 and takes the original's settings.
    SoundBuffer *copy = new SoundBuffer(flags, storage);
    copy->frequency = frequency;
    copy->volume = volume;
    copy->pan = pan;
    copy->UpdateGains();
    return copy;
}

HRESULT SoundBuffer::QueryInterface(REFIID, void **ppvObject)
{
    if (ppvObject)
        *ppvObject = NULL;
    return E_NOINTERFACE;
}

ULONG SoundBuffer::AddRef() { return ++references; }

ULONG SoundBuffer::Release()
{
    ULONG left = --references;
    if (left == 0) {
        Log("Release buffer");
        delete this;
    }
    return left;
}

HRESULT SoundBuffer::GetStatus(LPDWORD pdwStatus)
{
    if (!pdwStatus)
        return DSERR_INVALIDPARAM;
    // Read under the lock because Mix clears playing when a buffer ends; LOOPING is reported only
    // while playing.
    std::lock_guard<std::mutex> lock(MixerLock());
    *pdwStatus = (playing ? DSBSTATUS_PLAYING : 0) | (playing && looping ? DSBSTATUS_LOOPING : 0) |
                 (lost ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
}

HRESULT SoundBuffer::Lock(DWORD dwOffset, DWORD dwBytes, LPVOID *ppvAudioPtr1, LPDWORD pdwAudioBytes1,
                          LPVOID *ppvAudioPtr2, LPDWORD pdwAudioBytes2, DWORD dwFlags)
{
    HRESULT failure;
    if (ShouldFail(AUDIO_TEST_LOCK, &failure))
        return failure;
    if (!storage || !ppvAudioPtr1 || !pdwAudioBytes1)
        return DSERR_INVALIDPARAM;
    size_t size = storage->bytes.size();
    // DSBLOCK_ENTIREBUFFER overrides both offset and size.
    if (dwFlags & DSBLOCK_ENTIREBUFFER) {
        dwOffset = 0;
        dwBytes = (DWORD)size;
    }
    if (dwBytes == 0 || dwBytes > size || dwOffset >= size)
        return DSERR_INVALIDPARAM;
    // A region running past the end wraps: with 1000 bytes, offset 800 and 500 bytes, the first
    // part is 200 bytes at 800 and the second 300 at the start.
    DWORD first = (DWORD)std::min<size_t>(dwBytes, size - dwOffset);
    if (first < dwBytes && (!ppvAudioPtr2 || !pdwAudioBytes2))
        return DSERR_INVALIDPARAM;
    {
        std::lock_guard<std::mutex> lock(MixerLock());
        // A lost buffer cannot be locked until Restore succeeds.
        if (lost)
            return DSERR_BUFFERLOST;
    }
    Log("Lock %u %u", dwOffset, dwBytes);
    *ppvAudioPtr1 = storage->bytes.data() + dwOffset;
    *pdwAudioBytes1 = first;
    if (ppvAudioPtr2 && pdwAudioBytes2) {
        *ppvAudioPtr2 = first < dwBytes ? storage->bytes.data() : NULL;
        *pdwAudioBytes2 = dwBytes - first;
    }
    return DS_OK;
}

HRESULT SoundBuffer::Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2, DWORD dwAudioBytes2)
{
    if (!storage)
        return DSERR_INVALIDCALL;
    const uint8_t *begin = storage->bytes.data(), *end = begin + storage->bytes.size();
    const uint8_t *first = (const uint8_t *)pvAudioPtr1;
    // The first pointer must lie inside the bytes and a second one must be their start.
    if (!first || first < begin || first + dwAudioBytes1 > end || (pvAudioPtr2 && pvAudioPtr2 != begin) ||
        dwAudioBytes2 > storage->bytes.size())
        return DSERR_INVALIDPARAM;
    Log("Unlock %u %u", dwAudioBytes1, dwAudioBytes2);
    // The new version makes a duplicate sharing this storage reconvert at its next Play.
    ++storage->version;
    Convert();
    return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags)
{
    if (dwReserved1 != 0)
        return DSERR_INVALIDPARAM;
    Log("Play %u %u %u", dwReserved1, dwPriority, dwFlags);
    if (!storage)
        return DS_OK; // the primary buffer always plays the mix
    // Picks up writes made through a duplicate since this buffer last converted.
    if (convertedVersion != storage->version)
        Convert();
    std::lock_guard<std::mutex> lock(MixerLock());
    if (lost)
        return DSERR_BUFFERLOST;
    // Only a stopped buffer at or past its end starts again from 0; one stopped part-way resumes
    // where it was.
    if (!playing && frames && position >= frames->size() / 2)
        position = 0;
    playing = true;
    // Each Play sets looping afresh: playing a looping buffer without DSBPLAY_LOOPING lets it run
    // to its end.
    looping = (dwFlags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SoundBuffer::Stop()
{
    Log("Stop");
    std::lock_guard<std::mutex> lock(MixerLock());
    playing = false;
    return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD dwNewPosition)
{
    if (!storage)
        return DSERR_INVALIDCALL;
    if (dwNewPosition >= storage->bytes.size())
        return DSERR_INVALIDPARAM;
    Log("SetCurrentPosition %u", dwNewPosition);
    std::lock_guard<std::mutex> lock(MixerLock());
    // The byte offset maps to a source frame, then scales to the converted length: 22050 Hz 16-bit
    // mono resampled to 22050 frames, offset 1000 gives frame 500 and position 500 * 22050 / 11025
    // = 1000.
    size_t sourceFrames = storage->bytes.size() / storage->format.nBlockAlign;
    size_t frame = dwNewPosition / storage->format.nBlockAlign;
    size_t length = frames ? frames->size() / 2 : 0;
    position = sourceFrames ? (size_t)((unsigned long long)frame * length / sourceFrames) : 0;
    return DS_OK;
}

HRESULT SoundBuffer::SetVolume(LONG lVolume)
{
    if (!(flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (lVolume < DSBVOLUME_MIN || lVolume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    Log("SetVolume %d", lVolume);
    std::lock_guard<std::mutex> lock(MixerLock());
    // Gains are recomputed under the lock, so a mix never sees a new volume with old gains.
    volume = lVolume;
    UpdateGains();
    return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG lPan)
{
    if (!(flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (lPan < DSBPAN_LEFT || lPan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    Log("SetPan %d", lPan);
    std::lock_guard<std::mutex> lock(MixerLock());
    pan = lPan;
    UpdateGains();
    return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD dwFrequency)
{
    // Only a buffer with storage and the frequency control can change its rate.
    if (!(flags & DSBCAPS_CTRLFREQUENCY) || !storage)
        return DSERR_CONTROLUNAVAIL;
    if (dwFrequency != DSBFREQUENCY_ORIGINAL &&
        (dwFrequency < DSBFREQUENCY_MIN || dwFrequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    Log("SetFrequency %u", dwFrequency);
    frequency = dwFrequency;
    // The whole buffer is reconverted at the new rate and Convert rescales the position to match.
    Convert();
    return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX pcfxFormat)
{
    // Only the primary buffer takes a format, which is stored and reported only.
    if (storage)
        return DSERR_INVALIDCALL;
    HRESULT check = CheckFormat(pcfxFormat);
    if (FAILED(check))
        return check;
    Log("SetFormat %u,%u,%u,%u", pcfxFormat->wFormatTag, pcfxFormat->nChannels, pcfxFormat->nSamplesPerSec,
        pcfxFormat->wBitsPerSample);
    primaryFormat = *pcfxFormat;
    primaryFormat.cbSize = 0;
    return DS_OK;
}

HRESULT SoundBuffer::Restore()
{
    HRESULT failure;
    if (ShouldFail(AUDIO_TEST_RESTORE, &failure)) {
        Log("Restore failed");
        return failure;
    }
    Log("Restore");
    std::lock_guard<std::mutex> lock(MixerLock());
    // Restore only clears the flag: the bytes stay overwritten until the program writes and
    // unlocks them.
    lost = false;
    return DS_OK;
}

void SoundBuffer::Mix(float *stereo, int count)
{
    if (!playing || !frames)
        return;
    const std::vector<float> &samples = *frames;
    size_t length = samples.size() / 2;
    for (int i = 0; i < count; ++i) {
        if (position >= length) {
            // An empty buffer stops even when looping; otherwise it would wrap to 0 and read a
            // frame it does not have.
            if (!looping || length == 0) {
                playing = false;
                position = 0;
                return;
            }
            position = 0;
        }
        stereo[2 * i] += samples[2 * position] * leftGain;
        stereo[2 * i + 1] += samples[2 * position + 1] * rightGain;
        ++position;
    }
}

void SoundBuffer::Lose()
{
    // The primary buffer has no contents and is never lost.
    if (!storage)
        return;
    lost = true;
    playing = false;
    position = 0;
    // The contents are overwritten, and the converted frames become silence of the same length, so
    // position scaling still holds.
    std::fill(storage->bytes.begin(), storage->bytes.end(), 0xCD);
    frames = std::make_shared<const std::vector<float>>(frames ? frames->size() : 0, 0.0f);
}

void SoundBuffer::Convert()
{
    // Conversion runs outside the lock so the audio thread is not held up; only the swap below
    // takes it.
    auto converted = std::make_shared<const std::vector<float>>(
        ConvertBytes(storage->bytes, storage->format, Frequency()));
    std::lock_guard<std::mutex> lock(MixerLock());
    size_t oldLength = frames ? frames->size() / 2 : 0;
    size_t newLength = converted->size() / 2;
    // Position keeps its place in proportion: position 500 of 1000 frames becomes 1000 of 2000.
    if (oldLength && oldLength != newLength)
        position = (size_t)((unsigned long long)position * newLength / oldLength);
    frames = converted;
    convertedVersion = storage->version;
}

DWORD SoundBuffer::Frequency() const
{
    // DSBFREQUENCY_ORIGINAL means the format's own rate.
    return frequency == DSBFREQUENCY_ORIGINAL ? storage->format.nSamplesPerSec : frequency;
}

void SoundBuffer::UpdateGains()
{
    float gain = GainOf(volume);
    // Pan lowers only the side opposite its direction: pan 1000 gives the left side a factor of
    // about 0.316 and leaves the right at full volume.
    leftGain = gain * (pan > 0 ? GainOf(-pan) : 1.0f);
    rightGain = gain * (pan < 0 ? GainOf(pan) : 1.0f);
}

void LoseAllBuffers()
{
    Effects &effects = TheEffects();
    std::lock_guard<std::mutex> lock(MixerLock());
    // Called with the mixer lock held, as Lose needs; the primary buffer is skipped by Lose
    // itself.
    for (SoundBuffer *buffer : effects.liveBuffers)
        buffer->Lose();
}

UINT LiveBuffers()
{
    Effects &effects = TheEffects();
    std::lock_guard<std::mutex> lock(MixerLock());
    // The count includes the primary buffer.
    return (UINT)effects.liveBuffers.size();
}

} // namespace audio
