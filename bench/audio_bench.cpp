// audio_bench.cpp - one second of game audio through the shared mixer: the
// nineteen sound effects and a MIDI piece on the sequencer and synthesiser,
// beside FluidSynth's own file player rendering the same piece alone on an
// identically configured synthesiser. Needs the General MIDI sound font of
// fluid-soundfont-gm (skipped without it).
#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dmusic.h"
#include "platform/dsound.h"
#include "platform/testing.h"

namespace {

// The sound font both benchmarks load; each of them skips itself when this file cannot be read, so
// a machine without it still runs the rest.
const char *const kFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
const int kRate = 44100;
const int kChunk = 1024;

// Appends v most significant byte first, the order Standard MIDI File lengths are stored in.
void Put32(std::vector<uint8_t> *b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b->push_back((uint8_t)(v >> (8 * i)));
}

// Four seconds of a four-voice piece: sixteenth notes on four channels
// with their own instruments, at 120 quarters a minute.
std::vector<uint8_t> Piece()
{
    // The track opens with a tempo event at delta time zero, then gives each of the four channels
    // its program from the table below.
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    const uint8_t programs[4] = {0, 33, 48, 73};
    for (uint8_t c = 0; c < 4; ++c)
        track.insert(track.end(), {0x00, (uint8_t)(0xC0 | c), programs[c]});
    // Each step starts four notes together at delta zero; the first note-off carries the whole
    // wait, and the other three follow it at delta zero, so all four voices end at once.
    for (int step = 0; step < 32; ++step) {
        for (uint8_t c = 0; c < 4; ++c)
            track.insert(track.end(), {0x00, (uint8_t)(0x90 | c), (uint8_t)(48 + c * 7 + step % 12), 90});
        for (uint8_t c = 0; c < 4; ++c) {
            if (c == 0)
                track.insert(track.end(), {0x81, 0x70}); // 240 ticks later
            else
                track.push_back(0x00);
            track.insert(track.end(), {(uint8_t)(0x80 | c), (uint8_t)(48 + c * 7 + step % 12), 0});
        }
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    // The header chunk for a single track, then the track's tag; Put32 writes the track's byte
    // count right after the tag, before the events.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    Put32(&file, (uint32_t)track.size());
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// Writes the piece to a new temporary folder on the first call only; later calls return the same
// path, so both benchmarks play the same file.
std::string WritePiece()
{
    static std::string path;
    if (path.empty()) {
        char pattern[] = "/tmp/audiobenchXXXXXX";
        path = std::string(mkdtemp(pattern)) + "/Piece.mid";
        std::vector<uint8_t> bytes = Piece();
        FILE *f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}

void MixerSecond(benchmark::State &state)
{
    if (access(kFont, R_OK) != 0) {
        state.SkipWithError("no sound font");
        return;
    }
    AudioTestReset();
    AudioTestUseManualMixer(TRUE);
    AudioTestSetSoundFontPaths(&kFont, 1);
    IDirectSound8 *ds = nullptr;
    DirectSoundCreate8(NULL, &ds, NULL);
    ds->SetCooperativeLevel((HWND)&ds, DSSCL_PRIORITY);
    std::vector<IDirectSoundBuffer *> effects;
    // Nineteen effect buffers; for n = 0 the size is 4410 × 1 × 2 = 8820 bytes, which is 0.2 s of
    // 16-bit mono at 22050 Hz, and for n = 9 it is 88200 bytes, which is 2 s.
    for (int n = 0; n < 19; ++n) {
        // Effects of 0.2 to 2 s, 16-bit mono at 22050 Hz, as the game's are.
        WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
        DWORD bytes = (DWORD)(4410 * (n % 10 + 1)) * 2;
        DSBUFFERDESC desc = {sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, bytes, 0, &f, GUID_NULL};
        IDirectSoundBuffer *buffer = nullptr;
        ds->CreateSoundBuffer(&desc, &buffer, NULL);
        void *p1, *p2;
        DWORD n1, n2;
        buffer->Lock(0, bytes, &p1, &n1, &p2, &n2, 0);
        int16_t *samples = (int16_t *)p1;
        // Only the first locked region is filled, as n1 / 2 samples; each effect gets a sine whose
        // pitch grows with n.
        for (DWORD i = 0; i < n1 / 2; ++i)
            samples[i] = (int16_t)(2000 * std::sin(i * 0.05 * (n + 1)));
        buffer->Unlock(p1, n1, p2, n2);
        // DirectSound volumes are in hundredths of a decibel, so this is 5 dB down.
        buffer->SetVolume(-500);
        effects.push_back(buffer);
    }
    IDirectMusicLoader8 *loader = nullptr;
    IDirectMusicPerformance8 *performance = nullptr;
    CoCreateInstance(CLSID_DirectMusicLoader, NULL, CLSCTX_INPROC, IID_IDirectMusicLoader8, (void **)&loader);
    CoCreateInstance(CLSID_DirectMusicPerformance, NULL, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                     (void **)&performance);
    performance->InitAudio(NULL, NULL, NULL, DMUS_APATH_DYNAMIC_3D, 128, DMUS_AUDIOF_ALL, NULL);
    std::string path = WritePiece();
    std::wstring wide(path.begin(), path.end());
    IDirectMusicSegment8 *segment = nullptr;
    loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, &wide[0], (void **)&segment);
    segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    LONG volume = 1000;
    performance->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof(volume));
    performance->PlaySegmentEx(segment, NULL, NULL, 0x300, 0, NULL, NULL, NULL);
    // The piece starts, waits for the font to load, then stops and starts again, so the timed
    // mixing begins from the piece's start after loading rather than partway through a start made
    // during loading.
    AudioTestWaitForSoundFont();
    performance->Stop(NULL, NULL, 0, 0);
    performance->PlaySegmentEx(segment, NULL, NULL, 0x300, 0, NULL, NULL, NULL);

    std::vector<float> out(2 * kChunk);
    for (auto _ : state) {
        // Every iteration restarts all nineteen effects from their first byte, so each timed
        // second mixes them all over the music.
        for (IDirectSoundBuffer *buffer : effects) {
            buffer->SetCurrentPosition(0);
            buffer->Play(0, 0, 0);
        }
        // The chunks run while done < 44100: 44 chunks of 1024 give 45056 frames, a little over a
        // second; out holds two floats per frame.
        for (int done = 0; done < kRate; done += kChunk)
            AudioTestMix(out.data(), kChunk);
        benchmark::DoNotOptimize(out.data());
    }
    // A rate counter divides the iteration count by the elapsed time; one iteration is about a
    // second of audio, so this reads as a multiple of real time.
    state.counters["realtime_factor"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);

    performance->Stop(NULL, NULL, 0, 0);
    segment->Release();
    performance->CloseDown();
    performance->Release();
    loader->Release();
    for (IDirectSoundBuffer *buffer : effects)
        buffer->Release();
    ds->Release();
    AudioTestReset();
}
BENCHMARK(MixerSecond)->Unit(benchmark::kMillisecond);

// The reference: FluidSynth's player on a synthesiser set up as the
// sequencer's is (same rate, gain, no reverb or chorus).
void FluidPlayerSecond(benchmark::State &state)
{
    if (access(kFont, R_OK) != 0) {
        state.SkipWithError("no sound font");
        return;
    }
    fluid_settings_t *settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setnum(settings, "synth.gain", 0.2);
    fluid_synth_t *synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, kFont, 1);
    fluid_player_t *player = new_fluid_player(synth);
    fluid_player_add(player, WritePiece().c_str());
    // A loop count of -1 repeats the file without end, as the segment above repeats.
    fluid_player_set_loop(player, -1);
    fluid_player_play(player);
    std::vector<float> left(kChunk), right(kChunk);
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += kChunk)
            fluid_synth_write_float(synth, kChunk, left.data(), 0, 1, right.data(), 0, 1);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["realtime_factor"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    fluid_player_stop(player);
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}
BENCHMARK(FluidPlayerSecond)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
