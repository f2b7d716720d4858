// audiofiles.h - WAV and Standard MIDI files built in memory for the sound
// tests and the fuzz seeds: each field as the file holds it, with switches
// for the layouts and faults the readers must cope with.
#ifndef TESTS_SUPPORT_AUDIOFILES_H
#define TESTS_SUPPORT_AUDIOFILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using AudioBytes = std::vector<uint8_t>;

struct WavFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    int blockAlign = -1;              // -1: channels x bits / 8
    AudioBytes extraFormat;           // bytes after the 16 (non-PCM: size word first)
    bool listBeforeData = false;      // a "LIST" chunk between "fmt " and "data"
    bool oddChunkBeforeData = false;  // a 3-byte chunk (and its pad) before "data"
    bool dataBeforeFormat = false;
    AudioBytes data;                  // the sample bytes
};

AudioBytes MakeWav(const WavFormat &wav);
// count sample frames of a simple ramp in the requested format.
AudioBytes RampSamples(const WavFormat &wav, uint32_t frames);

void PutLE32(AudioBytes *bytes, uint32_t value);
void PutLE16(AudioBytes *bytes, uint16_t value);
void PutTag(AudioBytes *bytes, const char *tag);
void PokeLE32(AudioBytes *bytes, size_t offset, uint32_t value);
// A RIFF chunk: tag, length, body and a pad byte after an odd body.
void PutChunk(AudioBytes *bytes, const char *tag, const AudioBytes &body);

// --- MIDI ---------------------------------------------------------------------
void PutBE32(AudioBytes *bytes, uint32_t value);
void PutBE16(AudioBytes *bytes, uint16_t value);
// A variable-length number (7 bits a byte, high bit = more follow).
void PutVarLen(AudioBytes *bytes, uint32_t value);

// A track under construction: events appended with their delta times.
struct MidiTrack {
    AudioBytes events;
    void Event(uint32_t delta, std::initializer_list<uint8_t> bytes);
    void Tempo(uint32_t delta, uint32_t microsecondsPerQuarter);
    void End(uint32_t delta);
};

// "MThd" (format, track count, division) followed by one "MTrk" per track.
AudioBytes MakeMidi(uint16_t format, uint16_t division, const std::vector<MidiTrack> &tracks);
// A one-note format-0 piece: note 60 on at 0, off after a quarter, end at one
// whole note (four quarters of 480 ticks at 120 beats a minute).
AudioBytes SimpleMidi();
// A format-0 piece of `count` (at least one) program changes on channel 1 at
// tick 0, two bytes each in running status, then `notes` note-ons on channel
// 2 a quarter apart; the track ends a quarter after the last (480 ticks a
// quarter).
AudioBytes FloodedMidi(size_t count, size_t notes = 0);

bool WriteBytesToFile(const std::string &path, const AudioBytes &bytes);

#endif
