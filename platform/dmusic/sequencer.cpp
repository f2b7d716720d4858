// sequencer.cpp - music rendering in the mixer: the synthesiser renders up
// to the next event's frame, the event goes in, and so on, so every event
// takes effect at the frame the tempo map gives it; a piece that reaches its
// end of track starts again at once (no gap) while it has repeats left. A
// block hands over at most maxEventsPerMix events, and no call waits for the
// sound font's load, so the mixer lock, which every play, stop and sound
// buffer waits for, is never held long.
#include "sequencer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dmusic {

namespace {

// FluidSynth's own messages: errors only, on the program's standard error.
void FluidLog(int level, const char *message, void *)
{
    if (level <= FLUID_ERR)
        fprintf(stderr, "dmusic: fluidsynth: %s\n", message);
}

void RouteFluidLog()
{
    fluid_set_log_function(FLUID_PANIC, FluidLog, NULL);
    fluid_set_log_function(FLUID_ERR, FluidLog, NULL);
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, NULL, NULL);
}

// FluidSynth's usual output level stands for the game's +10 dB, so the
// level the game asks for never drives the mix into clipping.
const double referenceGain = 0.2;
const long referenceVolume = 1000;

// The synthesiser's gain for a master volume.
float SynthesiserGain(long volume)
{
    return (float)std::min(10.0, referenceGain * std::pow(10.0, (volume - referenceVolume) / 2000.0));
}

} // namespace

Sequencer::Sequencer() : fontLoad(new SoundFontLoad), gain(SynthesiserGain(0))
{
    RouteFluidLog();
    audio::AcquireOutput();
    audio::AddSource(this);
}

Sequencer::~Sequencer()
{
    audio::RemoveSource(this);
    audio::ReleaseOutput();
    DeleteSynthesiser(synthesiser);
}

void Sequencer::Play(const PlayRequest &request, bool queue)
{
    // The font is looked for when music is first wanted, so a program that
    // never plays any never loads it.
    bool search = !fontSearched;
    std::vector<std::string> paths;
    if (search)
        paths = SoundFontPaths();
    fontSearched = true;
    std::lock_guard<std::mutex> lock(audio::MixerLock());
    if (search)
        fontLoad->Start(std::move(paths));
    if (queue && playing) {
        queued.push_back(request);
        return;
    }
    queued.clear();
    StartLocked(request);
}

void Sequencer::Stop(const void *owner)
{
    std::lock_guard<std::mutex> lock(audio::MixerLock());
    if (!owner) {
        queued.clear();
    } else {
        queued.erase(std::remove_if(queued.begin(), queued.end(),
                                    [owner](const PlayRequest &r) { return r.owner == owner; }),
                     queued.end());
    }
    if (playing && (!owner || current.request.owner == owner)) {
        playing = false;
        if (synthesiser.synth)
            fluid_synth_all_sounds_off(synthesiser.synth, -1);
        if (!queued.empty()) {
            PlayRequest next = queued.front();
            queued.pop_front();
            StartLocked(next);
        }
    }
}

void Sequencer::SetMasterVolume(long volume)
{
    std::lock_guard<std::mutex> lock(audio::MixerLock());
    gain = SynthesiserGain(volume);
    if (synthesiser.synth)
        fluid_synth_set_gain(synthesiser.synth, gain);
}

void Sequencer::TakeSynthesiserLocked()
{
    if (!fontLoad || !fontLoad->Take(&synthesiser))
        return;
    fontLoad.reset();
    fluid_synth_set_gain(synthesiser.synth, gain);
}

void Sequencer::StartLocked(const PlayRequest &request)
{
    if (synthesiser.synth) {
        fluid_synth_all_sounds_off(synthesiser.synth, -1);
        fluid_synth_system_reset(synthesiser.synth);
    }
    current = Current();
    current.request = request;
    playing = true;
}

void Sequencer::Mix(float *stereo, int frames)
{
    TakeSynthesiserLocked();
    if (!synthesiser.synth) { // the font still loads: the piece waits, silent
        outputFrame += (uint64_t)frames;
        return;
    }
    int done = 0;
    size_t budget = maxEventsPerMix;
    while (playing && done < frames) {
        const MidiSequence &sequence = *current.request.sequence;
        while (budget > 0 && current.next < sequence.events.size() &&
               sequence.events[current.next].frame <= current.frame) {
            Dispatch(sequence.events[current.next++], outputFrame + (uint64_t)done);
            --budget;
        }
        if (budget == 0 && current.next < sequence.events.size() &&
            sequence.events[current.next].frame <= current.frame)
            break; // the piece waits for the rest of its burst in the next block
        if (current.frame >= sequence.lengthFrames) {
            bool again = current.request.repeats == 0xFFFFFFFFu || current.played < current.request.repeats;
            if (again && sequence.lengthFrames > 0) {
                ++current.played;
                current.frame = 0;
                current.next = 0;
                continue;
            }
            playing = false;
            if (!queued.empty()) {
                PlayRequest next = queued.front();
                queued.pop_front();
                StartLocked(next);
            }
            continue;
        }
        uint64_t until = sequence.lengthFrames;
        if (current.next < sequence.events.size())
            until = std::min(until, sequence.events[current.next].frame);
        int step = (int)std::min<uint64_t>(until - current.frame, (uint64_t)(frames - done));
        Render(stereo + 2 * done, step);
        done += step;
        current.frame += (uint64_t)step;
    }
    // Sounds still dying away after a piece ended or stopped, or going on
    // while a piece waits.
    Render(stereo + 2 * done, frames - done);
    outputFrame += (uint64_t)frames;
}

void Sequencer::Render(float *stereo, int frames)
{
    if (frames <= 0)
        return;
    left.resize((size_t)frames);
    right.resize((size_t)frames);
    fluid_synth_write_float(synthesiser.synth, frames, left.data(), 0, 1, right.data(), 0, 1);
    for (int i = 0; i < frames; ++i) {
        stereo[2 * i] += left[(size_t)i];
        stereo[2 * i + 1] += right[(size_t)i];
    }
}

void Sequencer::Dispatch(const MidiEvent &event, uint64_t frame)
{
    if (audio::Logging())
        audio::Log("event %llu %u %u %u", (unsigned long long)frame, event.status, event.data1, event.data2);
    fluid_synth_t *synth = synthesiser.synth;
    int channel = event.status & 0x0F;
    switch (event.status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, event.data1); break;
    case 0x90:
        if (event.data2 == 0)
            fluid_synth_noteoff(synth, channel, event.data1);
        else
            fluid_synth_noteon(synth, channel, event.data1, event.data2);
        break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, event.data1, event.data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, event.data1, event.data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, event.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, event.data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, event.data1 | (event.data2 << 7)); break;
    }
}

} // namespace dmusic
