// midi_file.h - Standard MIDI Files (formats 0 and 1, ticks per quarter
// note) read into the channel events of all tracks in playing order, each
// at the output frame it falls on under the file's tempo map.
#ifndef PLATFORM_DMUSIC_MIDI_FILE_H
#define PLATFORM_DMUSIC_MIDI_FILE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dmusic {

struct MidiEvent {
    uint64_t frame; // from the start of the piece, at the output rate
    uint8_t status; // 0x80 to 0xEF
    uint8_t data1;
    uint8_t data2;  // 0 for messages with one data byte
};

// Far above any real piece (the game's longest holds under two thousand),
// and read in a small fraction of a second in a few tens of MB: a file
// holding more channel and tempo events than this is refused as soon as the
// count passes it, so that no file under the loader's size cap costs more.
constexpr size_t maxMidiEvents = 1000000;

struct MidiSequence {
    std::vector<MidiEvent> events; // by frame, tracks in file order at equal times
    uint64_t lengthFrames = 0;     // where the last track ends: the loop point
};

enum class MidiFileResult { ok, malformed, tooManyEvents };

// malformed for anything but a well-formed file: every length and number is
// checked against what remains, running status needs a status before it,
// and every track ends with its end-of-track event. tooManyEvents for a
// file with more than maxMidiEvents channel and tempo events.
MidiFileResult ParseMidiFile(const uint8_t *data, size_t size, int outputRate, MidiSequence *sequence);

} // namespace dmusic

#endif
