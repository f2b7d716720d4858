// sounds.cpp - the nineteen sound effects, synthesised: each is a few voices
// (a tone sliding between two pitches, or filtered noise) under attack and
// release envelopes, mixed, then scaled so that the loudest sample sits at
// -3 dBFS. Every voice starts and ends at silence, so no sound clicks. 16-bit
// mono PCM at 22050 Hz in a RIFF WAVE file.
#include <cmath>
#include <string>
#include <vector>

#include "assetgen/makers.h"
#include "assetgen/random.h"

namespace
{
// Samples per second, used for the timing and written into the WAVE header.
const int kRate = 22050;
const double kPi = 3.14159265358979323846;
// Linear amplitude for -3 dB: 10^(-3/20) ≈ 0.7079.
const double kPeak = 0.7079; // -3 dBFS

enum Wave
{
    WAVE_SINE,
    // The sum of the first three odd harmonics, weighted 1, 1/3 and 1/5.
    WAVE_SOFTSQUARE, // odd harmonics, rounded
    WAVE_NOISE       // white noise through a band around the pitch
};

struct Voice
{
    // The voice enters the mix at start. AddVoice drops any samples that run past the effect's
    // length.
    double start, length; // seconds
    // f0 must be nonzero, because AddVoice divides by it.
    double f0, f1;        // pitch at start and end (Hz), slid exponentially
    Wave wave;
    double gain;
    // A value of 0 skips that ramp. Envelope treats it as full level.
    double attack, release; // seconds
};

struct Effect
{
    const char *name;
    // Seconds of the mix buffer, which fixes the sample count and so the data size.
    double length;
    std::vector<Voice> voices;
};

// The sounds in the game's order of ids.
const std::vector<Effect> &Effects()
{
    // Built once and static, so the pointers that AddSoundAssets keeps into it stay valid for the
    // program's life.
    static const std::vector<Effect> effects = {
        {"Pig_Shit",
         0.5,
         {{0, 0.45, 220, 70, WAVE_SOFTSQUARE, 0.8, 0.01, 0.2}, {0, 0.3, 400, 150, WAVE_NOISE, 0.6, 0.01, 0.2}}},
        {"Tree_Absorb",
         0.7,
         {{0, 0.65, 900, 250, WAVE_SINE, 1, 0.05, 0.3}, {0, 0.6, 1800, 500, WAVE_NOISE, 0.3, 0.1, 0.3}}},
        {"Tree_Grow",
         0.8,
         {{0, 0.3, 523, 523, WAVE_SINE, 1, 0.01, 0.2},
          {0.15, 0.3, 659, 659, WAVE_SINE, 1, 0.01, 0.2},
          {0.3, 0.3, 784, 784, WAVE_SINE, 1, 0.01, 0.2},
          {0.45, 0.35, 1047, 1047, WAVE_SINE, 1, 0.01, 0.3}}},
        {"Stone_Fly", 0.5, {{0, 0.5, 600, 300, WAVE_NOISE, 1, 0.15, 0.25}}},
        {"Stone_Land",
         0.35,
         {{0, 0.35, 110, 60, WAVE_SINE, 1, 0.003, 0.3}, {0, 0.08, 2000, 800, WAVE_NOISE, 0.5, 0.002, 0.07}}},
        {"win",
         1.3,
         {{0, 0.3, 523, 523, WAVE_SOFTSQUARE, 0.8, 0.01, 0.1},
          {0.25, 0.3, 659, 659, WAVE_SOFTSQUARE, 0.8, 0.01, 0.1},
          {0.5, 0.3, 784, 784, WAVE_SOFTSQUARE, 0.8, 0.01, 0.1},
          {0.75, 0.55, 1047, 1047, WAVE_SOFTSQUARE, 0.9, 0.01, 0.4}}},
        {"Lose",
         1.3,
         {{0, 0.4, 392, 392, WAVE_SOFTSQUARE, 0.8, 0.01, 0.2},
          {0.35, 0.4, 370, 370, WAVE_SOFTSQUARE, 0.8, 0.01, 0.2},
          {0.7, 0.6, 330, 300, WAVE_SOFTSQUARE, 0.8, 0.01, 0.5}}},
        {"Time_Under5",
         0.4,
         {{0, 0.12, 880, 880, WAVE_SINE, 1, 0.005, 0.05}, {0.2, 0.12, 880, 880, WAVE_SINE, 1, 0.005, 0.05}}},
        {"TreeFolk_Step",
         0.25,
         {{0, 0.12, 180, 120, WAVE_SINE, 1, 0.003, 0.1}, {0, 0.06, 1200, 900, WAVE_NOISE, 0.5, 0.002, 0.05}}},
        {"TreeFolk_Swing_Under45", 0.35, {{0, 0.35, 500, 1400, WAVE_NOISE, 1, 0.1, 0.2}}},
        {"TreeFolk_Swing_Over45", 0.6, {{0, 0.6, 400, 1600, WAVE_NOISE, 1, 0.2, 0.3}}},
        {"Fruit_Fly",
         0.5,
         {{0, 0.5, 1200, 700, WAVE_SINE, 0.6, 0.05, 0.2}, {0, 0.5, 900, 500, WAVE_NOISE, 0.4, 0.1, 0.2}}},
        {"Fruit_Change",
         0.15,
         {{0, 0.07, 660, 660, WAVE_SINE, 1, 0.003, 0.03}, {0.06, 0.09, 990, 990, WAVE_SINE, 1, 0.003, 0.06}}},
        {"CenterTree_Get",
         1.0,
         {{0, 1.0, 784, 784, WAVE_SINE, 1, 0.005, 0.9},
          {0, 1.0, 988, 988, WAVE_SINE, 0.8, 0.005, 0.9},
          {0.1, 0.9, 1175, 1175, WAVE_SINE, 0.7, 0.005, 0.8}}},
        {"Logo",
         1.5,
         {{0, 1.5, 523, 523, WAVE_SINE, 1, 0.01, 1.3},
          {0.12, 1.38, 784, 784, WAVE_SINE, 0.8, 0.01, 1.2},
          {0.24, 1.26, 1047, 1047, WAVE_SINE, 0.7, 0.01, 1.1},
          {0.36, 1.14, 1568, 1568, WAVE_SINE, 0.4, 0.01, 1.0}}},
        {"Mouse_Cursor", 0.06, {{0, 0.06, 1500, 1300, WAVE_SINE, 1, 0.003, 0.05}}},
        {"Title_Click", 0.12, {{0, 0.12, 700, 350, WAVE_SOFTSQUARE, 1, 0.002, 0.1}}},
        {"Shake_Fruit",
         0.3,
         {{0, 0.08, 3000, 2500, WAVE_NOISE, 1, 0.005, 0.06},
          {0.1, 0.08, 2800, 2300, WAVE_NOISE, 0.9, 0.005, 0.06},
          {0.2, 0.08, 3200, 2600, WAVE_NOISE, 0.8, 0.005, 0.07}}},
        {"Fruit_Terminate",
         0.5,
         {{0, 0.45, 1500, 200, WAVE_NOISE, 1, 0.003, 0.4}, {0, 0.3, 300, 80, WAVE_SINE, 0.8, 0.003, 0.25}}},
    };
    return effects;
}

// Returns a gain in [0, 1] at time t in the voice: the lesser of the attack and release ramps,
// shaped by a raised cosine. With attack 0.01 s, t = 0.005 gives ramp 0.5 and gain 0.5 -
// 0.5·cos(π/2) = 0.5.
double Envelope(const Voice &voice, double t)
{
    double in = voice.attack > 0 ? std::min(1.0, t / voice.attack) : 1.0;
    // Past the voice's length this goes negative; the max below clamps it to silence.
    double out = voice.release > 0 ? std::min(1.0, (voice.length - t) / voice.release) : 1.0;
    // Raised-cosine edges start and end at zero slope as well as zero level.
    return 0.5 - 0.5 * std::cos(kPi * std::max(0.0, std::min(in, out)));
}

void AddVoice(const Voice &voice, AssetRandom *random, std::vector<double> *mix)
{
    // Whole samples, by truncation; a start of 0.15 s gives sample 3307.
    size_t first = (size_t)(voice.start * kRate);
    size_t count = (size_t)(voice.length * kRate);
    double phase = 0.0, low = 0.0, band = 0.0;
    // Samples beyond the mix buffer are skipped instead of written.
    for (size_t i = 0; i < count && first + i < mix->size(); i++)
    {
        double t = (double)i / kRate;
        // Exponential slide: halfway through, the pitch is the geometric mean, so 220 to 70 Hz
        // passes about 124 Hz.
        double f = voice.f0 * std::pow(voice.f1 / voice.f0, t / voice.length);
        // The phase is accumulated instead of being computed as f·t, so a sliding pitch stays
        // continuous with no jumps.
        phase += 2.0 * kPi * f / kRate;
        double s;
        switch (voice.wave)
        {
        case WAVE_SINE:
            s = std::sin(phase);
            break;
        case WAVE_SOFTSQUARE:
            s = std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
            break;
        default:
        {
            // A state-variable filter tuned to the pitch.
            double white = random->Unit() * 2.0 - 1.0;
            // Chamberlin filter coefficient. Capping the pitch at rate/6 (3675 Hz) keeps k no
            // larger than 2·sin(π/6) = 1.
            double k = 2.0 * std::sin(kPi * std::min(f, kRate / 6.0) / kRate);
            low += k * band;
            double high = white - low - band;
            band += k * high;
            // The band-pass output is doubled to make up level lost in the narrow band.
            s = band * 2.0;
            break;
        }
        }
        (*mix)[first + i] += s * voice.gain * Envelope(voice, t);
    }
}

// Mixes every voice, scales the peak to kPeak and serialises the samples as a little-endian RIFF
// WAVE.
std::vector<unsigned char> WaveFile(const Effect &effect)
{
    std::vector<double> mix((size_t)(effect.length * kRate), 0.0);
    // Seeded from the effect's name, so its noise is the same on every run, whatever other effects
    // are made.
    AssetRandom random(effect.name);
    for (const Voice &voice : effect.voices)
        AddVoice(voice, &random, &mix);
    double peak = 0.0;
    for (double s : mix)
        peak = std::max(peak, std::fabs(s));
    // An all-silent mix gets scale 0 instead of a division by zero.
    double scale = peak > 0.0 ? kPeak / peak : 0.0;
    std::vector<unsigned char> bytes;
    auto put32 = [&bytes](unsigned v)
    {
        for (int k = 0; k < 4; k++)
            bytes.push_back((unsigned char)(v >> (8 * k)));
    };
    auto put16 = [&bytes](unsigned v)
    {
        bytes.push_back((unsigned char)v);
        bytes.push_back((unsigned char)(v >> 8));
    };
    unsigned dataBytes = (unsigned)mix.size() * 2;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt header (8) and body
    // (16), the data header (8), then the samples.
    put32(4 + 8 + 16 + 8 + dataBytes);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    put32(kRate * 2); // bytes per second
    put16(2);         // block alignment
    put16(16);        // bits per sample
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(dataBytes);
    for (double s : mix)
        put16((unsigned)(int)std::lround(s * scale * 32767.0) & 0xFFFF);
    return bytes;
}

bool WriteEffect(const Effect &effect, const std::string &file)
{
    std::vector<unsigned char> bytes = WaveFile(effect);
    return WriteBytes(file, bytes.data(), bytes.size());
}
} // namespace

// Adds one catalogue entry per effect, with the path Sound/Effect/NAME.WAV and a writer that
// synthesises the file on demand.
void AddSoundAssets(std::vector<AssetEntry> *entries)
{
    for (const Effect &effect : Effects())
    {
        const Effect *which = &effect;
        entries->push_back({std::string("Sound/Effect/") + effect.name + ".WAV",
                            [which](const std::string &file) { return WriteEffect(*which, file); }, false});
    }
}
