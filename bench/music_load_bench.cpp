// music_load_bench.cpp - what a music file costs the loader and the mixer:
// the game's seven tunes (the reference) against a file just under the
// loader's 16 MB cap holding 8.4 million program changes, ones holding a
// million program changes or note-ons at a single tick, and a million notes
// on 1,000 tracks. Loads report their time and the peak of
// the bytes allocated meanwhile; stops report how long the caller waits
// while another thread mixes the piece, as the audio thread does. Uses the
// General MIDI sound font of fluid-soundfont-gm when it is there.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "assetgen/assetgen.h"
#include "platform/dmusic.h"
#include "platform/testing.h"
#include "support/audiofiles.h"

// Every allocation counted, so that a load's peak is its own.
namespace {
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void *Counted(size_t size)
{
    void *p = malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    long long live = liveBytes += (long long)malloc_usable_size(p);
    long long peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void Uncounted(void *p)
{
    if (!p)
        return;
    liveBytes -= (long long)malloc_usable_size(p);
    free(p);
}
} // namespace

void *operator new(size_t size) { return Counted(size); }
void *operator new[](size_t size) { return Counted(size); }
void operator delete(void *p) noexcept { Uncounted(p); }
void operator delete[](void *p) noexcept { Uncounted(p); }
void operator delete(void *p, size_t) noexcept { Uncounted(p); }
void operator delete[](void *p, size_t) noexcept { Uncounted(p); }

namespace {

const char *const kFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
const char *const kNoFont = "/nonexistent/none.sf2";

// A folder of the program's own, removed at its end.
struct TemporaryFolder {
    std::string path;
    ~TemporaryFolder()
    {
        if (!path.empty() && system(("rm -rf '" + path + "'").c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", path.c_str());
    }
};

// The files below one folder: the game's tunes as the asset generator makes
// them, and the two crafted ones.
const std::string &Folder()
{
    static TemporaryFolder temporary;
    std::string &folder = temporary.path;
    if (!folder.empty())
        return folder;
    char pattern[] = "/tmp/musicbenchXXXXXX";
    folder = mkdtemp(pattern);
    std::string sound = folder + "/Sound";
    mkdir(sound.c_str(), 0755);
    for (const AssetEntry &entry : AssetCatalogue())
        if (entry.path.size() > 4 && entry.path.compare(entry.path.size() - 4, 4, ".mid") == 0)
            entry.make(folder + "/" + entry.path);
    // 2 bytes an event: the largest count under the 16 MB cap.
    WriteBytesToFile(sound + "/Flood.mid", FloodedMidi(8388590));
    WriteBytesToFile(sound + "/Burst.mid", FloodedMidi(1000000));
    // A million note-ons at one tick: each takes voices from the others.
    MidiTrack chord;
    chord.Event(0, {0x90, 60, 90});
    for (int i = 1; i < 1000000; ++i)
        chord.Event(0, {(uint8_t)(i % 128), 90});
    chord.End(480);
    WriteBytesToFile(sound + "/Chord.mid", MakeMidi(0, 480, {chord}));
    // A million notes on 1,000 tracks that interleave in time, to be merged.
    std::vector<MidiTrack> tracks(1000);
    for (MidiTrack &track : tracks) {
        track.Event(0, {0x90, 60, 90});
        for (int i = 1; i < 1000; ++i)
            track.Event(1, {(uint8_t)(60 + i % 12), 90});
        track.End(1);
    }
    WriteBytesToFile(sound + "/Merge.mid", MakeMidi(1, 480, tracks));
    return folder;
}

const std::vector<std::wstring> kGameTunes = {L"Sound/Title.mid",       L"Sound/Credit.mid", L"Sound/InGame_5x5.mid",
                                              L"Sound/InGame_7x7.mid", L"Sound/Room.mid",   L"Sound/Score.mid",
                                              L"Sound/Opening.mid"};

IDirectMusicLoader8 *NewLoader()
{
    IDirectMusicLoader8 *loader = nullptr;
    CoCreateInstance(CLSID_DirectMusicLoader, NULL, CLSCTX_INPROC, IID_IDirectMusicLoader8, (void **)&loader);
    std::wstring wide(Folder().begin(), Folder().end());
    loader->SetSearchDirectory(GUID_DirectMusicAllTypes, &wide[0], FALSE);
    return loader;
}

IDirectMusicSegment8 *Load(IDirectMusicLoader8 *loader, const std::wstring &name, HRESULT *result)
{
    std::wstring path = name;
    IDirectMusicSegment8 *segment = nullptr;
    *result = loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, &path[0],
                                         (void **)&segment);
    return segment;
}

// Loads the files and lets them go, each iteration; peak_MB is the most the
// loads held at once beyond what was held before, loaded the files loaded.
void LoadFiles(benchmark::State &state, const std::vector<std::wstring> &names)
{
    IDirectMusicLoader8 *loader = NewLoader();
    long long most = 0;
    int loaded = 0;
    for (auto _ : state) {
        long long before = liveBytes.load();
        peakBytes = before;
        loaded = 0;
        for (const std::wstring &name : names) {
            HRESULT result;
            IDirectMusicSegment8 *segment = Load(loader, name, &result);
            if (segment) {
                ++loaded;
                segment->Release();
            }
        }
        most = std::max(most, peakBytes.load() - before);
    }
    state.counters["peak_MB"] = (double)most / (1 << 20);
    state.counters["loaded"] = loaded;
    loader->Release();
}

void LoadGameTunes(benchmark::State &state) { LoadFiles(state, kGameTunes); }
void LoadFlood(benchmark::State &state) { LoadFiles(state, {L"Sound/Flood.mid"}); }
void LoadBurst(benchmark::State &state) { LoadFiles(state, {L"Sound/Burst.mid"}); }
void LoadMerge(benchmark::State &state) { LoadFiles(state, {L"Sound/Merge.mid"}); }
BENCHMARK(LoadGameTunes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(LoadFlood)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBurst)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadMerge)->Unit(benchmark::kMillisecond);

// Plays the piece, lets a second thread mix it in blocks of 1024 frames at
// the output's pace for a while, then times the stop; the largest wait is
// stop_max_ms.
void StopWhileMixing(benchmark::State &state, const std::wstring &name)
{
    bool font = access(kFont, R_OK) == 0;
    AudioTestReset();
    AudioTestUseManualMixer(TRUE);
    AudioTestSetSoundFontPaths(font ? &kFont : &kNoFont, 1);
    IDirectMusicLoader8 *loader = NewLoader();
    IDirectMusicPerformance8 *performance = nullptr;
    CoCreateInstance(CLSID_DirectMusicPerformance, NULL, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                     (void **)&performance);
    performance->InitAudio(NULL, NULL, NULL, DMUS_APATH_DYNAMIC_3D, 128, DMUS_AUDIOF_ALL, NULL);
    HRESULT result;
    IDirectMusicSegment8 *segment = Load(loader, name, &result);
    if (!segment) {
        state.SkipWithError("the piece does not load");
    } else {
        segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
        performance->PlaySegmentEx(segment, NULL, NULL, 0x300, 0, NULL, NULL, NULL);
        AudioTestWaitForSoundFont();
        std::atomic<bool> mixing{true};
        // Paced as the audio device asks for blocks: one each 1024 frames.
        std::thread mixer([&mixing] {
            std::vector<float> out(2 * 1024);
            const auto block = std::chrono::microseconds(1024 * 1000000LL / 44100);
            auto due = std::chrono::steady_clock::now();
            while (mixing) {
                AudioTestMix(out.data(), 1024);
                due += block;
                std::this_thread::sleep_until(due);
            }
        });
        double most = 0;
        for (auto _ : state) {
            performance->PlaySegmentEx(segment, NULL, NULL, 0x300, 0, NULL, NULL, NULL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            auto start = std::chrono::steady_clock::now();
            performance->Stop(NULL, NULL, 0, 0);
            double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(waited);
            most = std::max(most, waited);
        }
        mixing = false;
        mixer.join();
        state.counters["stop_max_ms"] = most * 1000;
        state.counters["font"] = font;
        segment->Release();
    }
    performance->CloseDown();
    performance->Release();
    loader->Release();
    AudioTestReset();
}

void StopGameTune(benchmark::State &state) { StopWhileMixing(state, L"Sound/Title.mid"); }
void StopFlood(benchmark::State &state) { StopWhileMixing(state, L"Sound/Flood.mid"); }
void StopBurst(benchmark::State &state) { StopWhileMixing(state, L"Sound/Burst.mid"); }
void StopChord(benchmark::State &state) { StopWhileMixing(state, L"Sound/Chord.mid"); }
BENCHMARK(StopGameTune)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(StopFlood)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(StopBurst)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(StopChord)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
