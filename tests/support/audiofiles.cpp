// audiofiles.cpp - WAV and MIDI files built in memory (see audiofiles.h).
#include "support/audiofiles.h"

#include <cstdio>

// Writes the low byte first: 0x11223344 becomes 44 33 22 11.
void PutLE32(AudioBytes *bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes->push_back((uint8_t)(value >> (8 * i)));
}

void PutLE16(AudioBytes *bytes, uint16_t value)
{
    bytes->push_back((uint8_t)value);
    bytes->push_back((uint8_t)(value >> 8));
}

void PutTag(AudioBytes *bytes, const char *tag)
{
    for (int i = 0; i < 4; ++i)
        bytes->push_back((uint8_t)tag[i]);
}

// Overwrites four bytes in place, such as a length known only after its body is written; offset +
// 3 must already lie inside bytes.
void PokeLE32(AudioBytes *bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[offset + i] = (uint8_t)(value >> (8 * i));
}

void PutChunk(AudioBytes *bytes, const char *tag, const AudioBytes &body)
{
    PutTag(bytes, tag);
    PutLE32(bytes, (uint32_t)body.size());
    bytes->insert(bytes->end(), body.begin(), body.end());
    // The pad byte is not counted in the length, so a 3-byte body takes 4 + 4 + 3 + 1 = 12 bytes
    // and still records a length of 3.
    if (body.size() & 1)
        bytes->push_back(0);
}

AudioBytes MakeWav(const WavFormat &wav)
{
    AudioBytes format;
    // For 2 channels of 16 bits the default is 4; the byte rate below is then rate × 4, which
    // gives 88200 at 22050.
    uint16_t blockAlign = wav.blockAlign >= 0 ? (uint16_t)wav.blockAlign
                                               : (uint16_t)(wav.channels * wav.bits / 8);
    PutLE16(&format, wav.formatTag);
    PutLE16(&format, wav.channels);
    PutLE32(&format, wav.rate);
    PutLE32(&format, wav.rate * blockAlign);
    PutLE16(&format, blockAlign);
    PutLE16(&format, wav.bits);
    // These bytes are written exactly as given after the 16 fixed bytes, so the caller must supply
    // any size word.
    format.insert(format.end(), wav.extraFormat.begin(), wav.extraFormat.end());

    AudioBytes body;
    PutTag(&body, "WAVE");
    // A single flag places data either before or after fmt; the optional LIST and junk chunks
    // always follow fmt.
    if (wav.dataBeforeFormat)
        PutChunk(&body, "data", wav.data);
    PutChunk(&body, "fmt ", format);
    if (wav.listBeforeData) {
        AudioBytes list;
        PutTag(&list, "INFO");
        PutChunk(&list, "INAM", AudioBytes{'t', 'o', 'n', 'e', 0, 0});
        PutChunk(&body, "LIST", list);
    }
    if (wav.oddChunkBeforeData)
        PutChunk(&body, "junk", AudioBytes{1, 2, 3});
    if (!wav.dataBeforeFormat)
        PutChunk(&body, "data", wav.data);

    AudioBytes file;
    // The RIFF length covers the whole body, including the WAVE tag.
    PutChunk(&file, "RIFF", body);
    return file;
}

AudioBytes RampSamples(const WavFormat &wav, uint32_t frames)
{
    AudioBytes samples;
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < wav.channels; ++c) {
            // 8-bit samples stay within 0x80..0xBF; 16-bit samples run from -10000 at i = 0 up to
            // 9900 at i = 199, with each channel 50 higher, and are stored in two's complement.
            if (wav.bits == 8)
                samples.push_back((uint8_t)(0x80 + (i * 7 + c * 3) % 64));
            else
                PutLE16(&samples, (uint16_t)(int16_t)((int)(i % 200) * 100 - 10000 + c * 50));
        }
    return samples;
}

void PutBE32(AudioBytes *bytes, uint32_t value)
{
    for (int i = 3; i >= 0; --i)
        bytes->push_back((uint8_t)(value >> (8 * i)));
}

void PutBE16(AudioBytes *bytes, uint16_t value)
{
    bytes->push_back((uint8_t)(value >> 8));
    bytes->push_back((uint8_t)value);
}

void PutVarLen(AudioBytes *bytes, uint32_t value)
{
    // Five groups of 7 bits cover 32 bits. Groups are taken low first and written high first, with
    // the top bit set on all but the last, so 480 becomes 0x83 0x60 and 0 becomes a single 0x00.
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = (uint8_t)(value & 0x7F);
        value >>= 7;
    } while (value);
    while (count > 1)
        bytes->push_back((uint8_t)(groups[--count] | 0x80));
    bytes->push_back(groups[0]);
}

void MidiTrack::Event(uint32_t delta, std::initializer_list<uint8_t> bytes)
{
    PutVarLen(&events, delta);
    events.insert(events.end(), bytes.begin(), bytes.end());
}

void MidiTrack::Tempo(uint32_t delta, uint32_t microsecondsPerQuarter)
{
    // Stores the low three bytes of the tempo, high byte first; 500000 microseconds a quarter is
    // 120 beats a minute.
    Event(delta, {0xFF, 0x51, 0x03, (uint8_t)(microsecondsPerQuarter >> 16),
                  (uint8_t)(microsecondsPerQuarter >> 8), (uint8_t)microsecondsPerQuarter});
}

void MidiTrack::End(uint32_t delta)
{
    Event(delta, {0xFF, 0x2F, 0x00});
}

AudioBytes MakeMidi(uint16_t format, uint16_t division, const std::vector<MidiTrack> &tracks)
{
    AudioBytes file;
    PutTag(&file, "MThd");
    // The header body is always 6 bytes long: format, track count and division.
    PutBE32(&file, 6);
    PutBE16(&file, format);
    PutBE16(&file, (uint16_t)tracks.size());
    PutBE16(&file, division);
    for (const MidiTrack &track : tracks) {
        PutTag(&file, "MTrk");
        PutBE32(&file, (uint32_t)track.events.size());
        file.insert(file.end(), track.events.begin(), track.events.end());
    }
    return file;
}

AudioBytes SimpleMidi()
{
    MidiTrack track;
    track.Tempo(0, 500000);
    track.Event(0, {0xC0, 0x00});
    track.Event(0, {0x90, 60, 100});
    track.Event(480, {0x80, 60, 0});
    // A delta of 3 * 480 after the note-off at tick 480 ends the track at tick 1920.
    track.End(3 * 480);
    return MakeMidi(0, 480, {track});
}

AudioBytes FloodedMidi(size_t count, size_t notes)
{
    MidiTrack track;
    // Only this first change carries its status byte; each loop pass adds a delta of 0 and the
    // data byte i % 128 under running status, so count 0 still yields one change.
    track.Event(0, {0xC0, 0});
    // Each extra change takes 2 bytes, and each note takes a 2-byte varlen delta of 480 plus 3
    // event bytes, which fits in the 8 reserved per note.
    track.events.reserve(2 * count + 8 * notes + 8);
    for (size_t i = 1; i < count; ++i) {
        track.events.push_back(0);
        track.events.push_back((uint8_t)(i % 128));
    }
    // 0x91 is a note-on on the second channel, with keys cycling through 60..71 at velocity 90.
    for (size_t i = 0; i < notes; ++i)
        track.Event(480, {0x91, (uint8_t)(60 + i % 12), 90});
    track.End(480);
    return MakeMidi(0, 480, {track});
}

bool WriteBytesToFile(const std::string &path, const AudioBytes &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // An empty vector skips fwrite; fclose is called either way, and the result is true only if
    // both the write and the close succeed.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}
