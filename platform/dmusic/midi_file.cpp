// midi_file.cpp - the Standard MIDI File reader: header, tracks with
// variable-length numbers and running status, and the tempo map that turns
// ticks into output frames exactly (128-bit sums, so long pieces do not
// drift). Events are counted on a first pass, so a file holding more than
// any piece is refused before its events take any memory.
#include "midi_file.h"

#include <algorithm>
#include <cstring>

namespace dmusic {

namespace {

// A cursor over bytes that refuses to read past its end.
struct Reader {
    const uint8_t *p;
    size_t left;

    bool Byte(uint8_t *value)
    {
        if (left < 1)
            return false;
        *value = *p++;
        --left;
        return true;
    }
    bool Skip(size_t count)
    {
        if (count > left)
            return false;
        p += count;
        left -= count;
        return true;
    }
    bool BigEndian(int bytes, uint32_t *value)
    {
        if (left < (size_t)bytes)
            return false;
        *value = 0;
        for (int i = 0; i < bytes; ++i)
            *value = (*value << 8) | p[i];
        p += bytes;
        left -= (size_t)bytes;
        return true;
    }
    // At most four bytes, as the format allows (values below 2^28).
    bool VarLen(uint32_t *value)
    {
        *value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(&b))
                return false;
            *value = (*value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
};

struct TempoChange {
    uint64_t tick;
    uint32_t microsecondsPerQuarter;
};

// Where the tracks' events go: on the first pass they are only counted (no
// vectors), so that a file holding too many costs no memory for them; the
// second pass stores them, in file order, in vectors reserved to the count.
// A stored event's frame holds its tick until the tempo map is applied.
struct TrackEvents {
    std::vector<MidiEvent> *events = nullptr;
    std::vector<TempoChange> *tempos = nullptr;
    size_t channelCount = 0, tempoCount = 0;

    bool Channel(uint64_t tick, uint8_t status, uint8_t data1, uint8_t data2)
    {
        if (channelCount + tempoCount >= maxMidiEvents)
            return false;
        ++channelCount;
        if (events)
            events->push_back(MidiEvent{tick, status, data1, data2});
        return true;
    }
    bool Tempo(uint64_t tick, uint32_t microsecondsPerQuarter)
    {
        if (channelCount + tempoCount >= maxMidiEvents)
            return false;
        ++tempoCount;
        if (tempos)
            tempos->push_back(TempoChange{tick, microsecondsPerQuarter});
        return true;
    }
};

MidiFileResult ReadTrack(Reader track, TrackEvents *out, uint64_t *endTick)
{
    const MidiFileResult malformed = MidiFileResult::malformed;
    uint64_t tick = 0;
    uint8_t running = 0;
    for (;;) {
        uint32_t delta;
        uint8_t status;
        if (!track.VarLen(&delta) || !track.Byte(&status))
            return malformed;
        tick += delta;
        if (status < 0x80) {
            if (!running)
                return malformed; // data without a status to run on
            status = running;
            --track.p; // the byte was the first data byte
            ++track.left;
        }
        if (status < 0xF0) {
            running = status;
            uint8_t data1 = 0, data2 = 0;
            bool oneByte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
            if (!track.Byte(&data1) || data1 >= 0x80 || (!oneByte && (!track.Byte(&data2) || data2 >= 0x80)))
                return malformed;
            if (!out->Channel(tick, status, data1, data2))
                return MidiFileResult::tooManyEvents;
        } else if (status == 0xF0 || status == 0xF7) {
            running = 0;
            uint32_t length;
            if (!track.VarLen(&length) || !track.Skip(length))
                return malformed;
        } else if (status == 0xFF) {
            running = 0;
            uint8_t type;
            uint32_t length;
            if (!track.Byte(&type) || !track.VarLen(&length) || length > track.left)
                return malformed;
            if (type == 0x2F) {
                *endTick = tick;
                return MidiFileResult::ok;
            }
            if (type == 0x51) {
                uint32_t tempo;
                if (length != 3 || !track.BigEndian(3, &tempo) || tempo == 0)
                    return malformed;
                if (!out->Tempo(tick, tempo))
                    return MidiFileResult::tooManyEvents;
            } else {
                track.Skip(length);
            }
        } else {
            return malformed; // real-time and common messages have no place in a file
        }
    }
}

// The track chunks after the header; chunks of other kinds are skipped, as
// the format asks. endTick: where the longest track ends.
MidiFileResult ReadTracks(Reader file, uint32_t trackCount, TrackEvents *out, uint64_t *endTick)
{
    *endTick = 0;
    for (uint32_t tracksRead = 0; tracksRead < trackCount;) {
        uint32_t length;
        if (file.left < 8)
            return MidiFileResult::malformed;
        bool isTrack = std::memcmp(file.p, "MTrk", 4) == 0;
        file.Skip(4);
        file.BigEndian(4, &length);
        if (length > file.left)
            return MidiFileResult::malformed;
        Reader chunk{file.p, length};
        file.Skip(length);
        if (!isTrack)
            continue;
        uint64_t trackEnd = 0;
        MidiFileResult read = ReadTrack(chunk, out, &trackEnd);
        if (read != MidiFileResult::ok)
            return read;
        *endTick = std::max(*endTick, trackEnd);
        ++tracksRead;
    }
    return MidiFileResult::ok;
}

} // namespace

MidiFileResult ParseMidiFile(const uint8_t *data, size_t size, int outputRate, MidiSequence *sequence)
{
    const MidiFileResult malformed = MidiFileResult::malformed;
    if (!data || !sequence || outputRate <= 0)
        return malformed;
    Reader file{data, size};
    uint32_t headerLength, format, trackCount, division;
    if (file.left < 4 || std::memcmp(file.p, "MThd", 4) != 0 || !file.Skip(4) || !file.BigEndian(4, &headerLength) ||
        headerLength < 6 || headerLength > file.left || !file.BigEndian(2, &format) ||
        !file.BigEndian(2, &trackCount) || !file.BigEndian(2, &division) || !file.Skip(headerLength - 6))
        return malformed;
    // Formats 0 and 1 with ticks per quarter note; SMPTE time is not read.
    if (format > 1 || trackCount == 0 || (format == 0 && trackCount != 1) || division == 0 || (division & 0x8000))
        return malformed;

    TrackEvents counted;
    uint64_t endTick = 0;
    MidiFileResult read = ReadTracks(file, trackCount, &counted, &endTick);
    if (read != MidiFileResult::ok)
        return read;
    std::vector<MidiEvent> events;
    std::vector<TempoChange> tempos;
    events.reserve(counted.channelCount);
    tempos.reserve(counted.tempoCount);
    TrackEvents stored;
    stored.events = &events;
    stored.tempos = &tempos;
    ReadTracks(file, trackCount, &stored, &endTick); // the same bytes again: it succeeds

    // By tick, file order kept at equal ticks; one track is in order already.
    auto eventTick = [](const MidiEvent &a, const MidiEvent &b) { return a.frame < b.frame; };
    if (!std::is_sorted(events.begin(), events.end(), eventTick))
        std::stable_sort(events.begin(), events.end(), eventTick);
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange &a, const TempoChange &b) { return a.tick < b.tick; });

    // Frames of a tick: the sum over tempo spans of ticks x tempo x rate,
    // divided once by 10^6 x division.
    const unsigned __int128 divisor = (unsigned __int128)1000000u * division;
    size_t nextTempo = 0;
    uint64_t spanTick = 0;
    uint32_t tempo = 500000;
    unsigned __int128 spanStart = 0; // the numerator at spanTick
    auto frameOf = [&](uint64_t tick) {
        while (nextTempo < tempos.size() && tempos[nextTempo].tick <= tick) {
            spanStart += (unsigned __int128)(tempos[nextTempo].tick - spanTick) * tempo * (unsigned)outputRate;
            spanTick = tempos[nextTempo].tick;
            tempo = tempos[nextTempo].microsecondsPerQuarter;
            ++nextTempo;
        }
        return (uint64_t)((spanStart + (unsigned __int128)(tick - spanTick) * tempo * (unsigned)outputRate) /
                          divisor);
    };
    for (MidiEvent &event : events)
        event.frame = frameOf(event.frame);
    sequence->events = std::move(events);
    sequence->lengthFrames = frameOf(endTick);
    return MidiFileResult::ok;
}

} // namespace dmusic
