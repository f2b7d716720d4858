// music.cpp - the seven tunes as Standard MIDI Files (format 1, 480 ticks a
// quarter note, General MIDI instruments): a conductor track (tempo, 4/4) and
// tracks for melody, chords, bass and, in the livelier tunes, drums. Each
// tune walks a four-chord progression in its own key, tempo and instruments;
// the melody is drawn from the chord's notes and the scale by the tune's own
// generator started from the file's name. Every track ends on the last bar
// line, so the loop joins without a gap.
#include <algorithm>
#include <string>
#include <vector>

#include "assetgen/makers.h"
#include "assetgen/random.h"

namespace
{
const int kTicks = 480; // per quarter note
const int kBar = 4 * kTicks;

struct Tune
{
    const char *name;
    int bpm;
    int bars;
    int tonic; // MIDI note of the key's root (octave 4)
    bool minor;
    int progression[4];       // scale degrees (0 = I) of the chords, one per bar
    int melody, chords, bass; // General MIDI programs (0-based)
    bool drums;
    int notesPerBar; // melody rhythm: 4 quarters or 8 eighths
};

const Tune kTunes[] = {
    {"Title", 112, 16, 65, false, {0, 3, 4, 0}, 73, 48, 32, true, 8},
    {"Credit", 90, 12, 60, false, {0, 5, 3, 4}, 10, 89, 33, false, 4},
    {"InGame_5x5", 128, 20, 67, false, {0, 4, 5, 3}, 12, 45, 32, true, 8},
    {"InGame_7x7", 136, 24, 62, true, {0, 5, 3, 4}, 71, 48, 33, true, 8},
    {"Room", 100, 16, 70, false, {0, 5, 1, 4}, 11, 4, 32, false, 4},
    {"Score", 120, 16, 60, false, {0, 3, 4, 4}, 56, 61, 33, true, 4},
    {"Opening", 80, 12, 57, true, {0, 5, 2, 4}, 68, 49, 32, false, 4},
};

const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

struct Event
{
    int tick;
    int order; // note offs before note ons at one tick
    std::vector<unsigned char> bytes;
};

int ScaleNote(const Tune &tune, int degree)
{
    const int *scale = tune.minor ? kMinor : kMajor;
    int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    return tune.tonic + 12 * octave + scale[degree - 7 * octave];
}

void Note(std::vector<Event> *track, int channel, int tick, int length, int note, int velocity)
{
    track->push_back({tick, 1, {(unsigned char)(0x90 | channel), (unsigned char)note, (unsigned char)velocity}});
    track->push_back({tick + length, 0, {(unsigned char)(0x80 | channel), (unsigned char)note, 0}});
}

void PutVarLen(std::vector<unsigned char> *out, unsigned value)
{
    unsigned char bytes[5];
    int n = 0;
    do
    {
        bytes[n++] = (unsigned char)(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n-- > 0)
        out->push_back((unsigned char)(bytes[n] | (n ? 0x80 : 0)));
}

void PutBig(std::vector<unsigned char> *out, unsigned value, int bytes)
{
    for (int k = bytes - 1; k >= 0; k--)
        out->push_back((unsigned char)(value >> (8 * k)));
}

// One track chunk: the events in time order, then the end of track at end.
void PutTrack(std::vector<unsigned char> *file, std::vector<Event> events, int end)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const Event &a, const Event &b)
                     { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    std::vector<unsigned char> body;
    int at = 0;
    for (const Event &event : events)
    {
        PutVarLen(&body, (unsigned)(event.tick - at));
        at = event.tick;
        body.insert(body.end(), event.bytes.begin(), event.bytes.end());
    }
    PutVarLen(&body, (unsigned)(end - at));
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    file->insert(file->end(), {'M', 'T', 'r', 'k'});
    PutBig(file, (unsigned)body.size(), 4);
    file->insert(file->end(), body.begin(), body.end());
}

std::vector<unsigned char> MidiFile(const Tune &tune)
{
    AssetRandom random(tune.name);
    int end = tune.bars * kBar;
    std::vector<std::vector<Event>> tracks(5);
    unsigned tempo = 60000000u / (unsigned)tune.bpm;
    tracks[0].push_back(
        {0, 0, {0xFF, 0x51, 0x03, (unsigned char)(tempo >> 16), (unsigned char)(tempo >> 8), (unsigned char)tempo}});
    tracks[0].push_back({0, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}});
    const int programs[3] = {tune.melody, tune.chords, tune.bass};
    for (int channel = 0; channel < 3; channel++)
        tracks[(size_t)channel + 1].push_back(
            {0, 0, {(unsigned char)(0xC0 | channel), (unsigned char)programs[channel]}});

    int degree = 7; // the melody's position on the scale, an octave up
    for (int bar = 0; bar < tune.bars; bar++)
    {
        int root = tune.progression[bar % 4];
        int start = bar * kBar;
        bool last = bar == tune.bars - 1;
        // Chords: the triad held for the bar, a little short of its end.
        for (int k = 0; k < 3; k++)
            Note(&tracks[2], 1, start, kBar - 30, ScaleNote(tune, root + 2 * k), 62);
        // Bass: root on beats 1 and 3, fifth on beat 3 every other bar.
        Note(&tracks[3], 2, start, kTicks * 2 - 20, ScaleNote(tune, root - 14), 90);
        Note(&tracks[3], 2, start + 2 * kTicks, kTicks * 2 - 20, ScaleNote(tune, root - 14 + ((bar % 2) ? 4 : 0)), 84);
        // Melody: steps and leaps around chord tones; the last bar returns home.
        int step = kBar / tune.notesPerBar;
        for (int n = 0; n < tune.notesPerBar; n++)
        {
            if (last && n > 0)
                break;
            if (!last && random.Below(8) == 0)
                continue; // a rest
            if (last)
                degree = 7;
            else if (n == 0)
            {
                // Land on the nearest chord tone at each bar's start.
                int best = degree + 99;
                for (int d = degree - 3; d <= degree + 3; d++)
                {
                    int fromRoot = ((d - root) % 7 + 7) % 7;
                    if ((fromRoot == 0 || fromRoot == 2 || fromRoot == 4) &&
                        std::abs(d - degree) < std::abs(best - degree))
                        best = d;
                }
                degree = best;
            }
            else
            {
                degree += random.Below(5) - 2;
                degree = std::max(4, std::min(12, degree));
            }
            int length = last ? kBar - 30 : step - 20;
            Note(&tracks[1], 0, start + n * step, length, ScaleNote(tune, degree), 96 - (n % 2) * 12);
        }
        // Drums (channel 10): kick on 1 and 3, snare on 2 and 4, hats on eighths.
        if (tune.drums)
            for (int e = 0; e < 8; e++)
            {
                int tick = start + e * kTicks / 2;
                Note(&tracks[4], 9, tick, 60, 42, 50 + (e % 2 ? 0 : 15));
                if (e == 0 || e == 4)
                    Note(&tracks[4], 9, tick, 60, 36, 100);
                if (e == 2 || e == 6)
                    Note(&tracks[4], 9, tick, 60, 38, 85);
            }
    }
    int trackCount = tune.drums ? 5 : 4;
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd'};
    PutBig(&file, 6, 4);
    PutBig(&file, 1, 2); // format 1
    PutBig(&file, (unsigned)trackCount, 2);
    PutBig(&file, kTicks, 2);
    for (int t = 0; t < trackCount; t++)
        PutTrack(&file, tracks[(size_t)t], end);
    return file;
}

bool WriteTune(const Tune &tune, const std::string &file)
{
    std::vector<unsigned char> bytes = MidiFile(tune);
    return WriteBytes(file, bytes.data(), bytes.size());
}
} // namespace

void AddMusicAssets(std::vector<AssetEntry> *entries)
{
    for (const Tune &tune : kTunes)
    {
        const Tune *which = &tune;
        entries->push_back({std::string("Sound/") + tune.name + ".mid",
                            [which](const std::string &file) { return WriteTune(*which, file); }, false});
    }
}
