// midi_file_test.cpp - MIDI files read into events at the output frames of
// their tempo map, and every truncated or corrupt file refused.
#include <gtest/gtest.h>

#include "dmusic/midi_file.h"
#include "support/audiofiles.h"

namespace {

using dmusic::MidiEvent;
using dmusic::MidiFileResult;
using dmusic::MidiSequence;
using dmusic::ParseMidiFile;

MidiFileResult Read(const AudioBytes &bytes, MidiSequence *sequence)
{
    return ParseMidiFile(bytes.data(), bytes.size(), 44100, sequence);
}

bool Parse(const AudioBytes &bytes, MidiSequence *sequence)
{
    return Read(bytes, sequence) == MidiFileResult::ok;
}

TEST(MidiFileTest, EventsFallOnTheFramesOfTheTempoMap)
{
    MidiSequence simple;
    ASSERT_TRUE(Parse(SimpleMidi(), &simple));
    ASSERT_EQ(simple.events.size(), 3u);
    EXPECT_EQ(simple.events[0].status, 0xC0);
    EXPECT_EQ(simple.events[1].frame, 0u);
    EXPECT_EQ(simple.events[2].frame, 22050u); // a quarter at 120 a minute
    EXPECT_EQ(simple.lengthFrames, 88200u);

    // Format 1: a tempo track that doubles the pace after one quarter, and a
    // note track in running status with events of one and two data bytes.
    MidiTrack tempo;
    tempo.Tempo(0, 500000);
    tempo.Tempo(480, 250000);
    tempo.End(960);
    MidiTrack notes;
    notes.Event(0, {0x91, 64, 90});
    notes.Event(480, {65, 91});   // running status
    notes.Event(480, {66, 0});    // note on at velocity 0
    notes.Event(0, {0xD1, 30});
    notes.Event(1, {0xE1, 0, 64});
    notes.Event(100, {0xF0, 2, 0x7E, 0xF7}); // system exclusive is skipped
    notes.Event(0, {0xFF, 0x01, 3, 'a', 'b', 'c'}); // and text
    notes.End(0);
    MidiSequence piece;
    ASSERT_TRUE(Parse(MakeMidi(1, 480, {tempo, notes}), &piece));
    const uint64_t expected[] = {0, 22050, 33075, 33075, 33097};
    ASSERT_EQ(piece.events.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(piece.events[i].frame, expected[i]) << i;
    EXPECT_EQ(piece.events[1].status, 0x91);
    EXPECT_EQ(piece.events[1].data1, 65);
    EXPECT_EQ(piece.events[3].data2, 0);
    // The tempo track ends at tick 1440, the notes at 1061.
    EXPECT_EQ(piece.lengthFrames, 22050u + 22050u);
}

TEST(MidiFileTest, EveryProperPrefixAndEachCorruptionIsRefused)
{
    AudioBytes good = SimpleMidi();
    MidiSequence sequence;
    for (size_t length = 0; length < good.size(); ++length) {
        AudioBytes prefix(good.begin(), good.begin() + length);
        EXPECT_FALSE(Parse(prefix, &sequence)) << length;
    }

    auto poke = [&](size_t offset, std::initializer_list<uint8_t> bytes) {
        AudioBytes bad = good;
        size_t i = offset;
        for (uint8_t b : bytes)
            bad[i++] = b;
        return bad;
    };
    // Header at 0 (14 bytes), track header at 14, events from 22:
    // 00 FF 51 03 07 A1 20 | 00 C0 00 | 00 90 3C 64 | 83 60 80 3C 00 | 8B 20 FF 2F 00
    const AudioBytes corrupt[] = {
        poke(0, {'M', 'T', 'h', 'e'}),
        poke(8, {0, 2}),          // format 2
        poke(10, {0, 2}),         // format 0 with two tracks
        poke(12, {0x80, 0x50}),   // SMPTE time
        poke(12, {0, 0}),         // no ticks per quarter
        poke(4, {0, 0, 0, 5}),    // header too short
        poke(4, {0xFF, 0xFF, 0xFF, 0xFF}),
        poke(18, {0xFF, 0xFF, 0xFF, 0xFF}), // track longer than the file
        poke(25, {2}),            // tempo of two bytes
        poke(26, {0, 0, 0}),      // tempo 0
        poke(29, {0x00, 0x00}),   // a data byte with no status before it
        poke(34, {0xFF}),         // a data byte above 0x7F
        poke(36, {0x83, 0xFF, 0xFF, 0xFF}), // a five-byte number
        poke(33, {0xF1, 0x00}),   // a message files do not hold
        poke(44, {0x01}),         // no end-of-track event
    };
    for (size_t i = 0; i < sizeof(corrupt) / sizeof(corrupt[0]); ++i)
        EXPECT_EQ(Read(corrupt[i], &sequence), MidiFileResult::malformed) << i;

    // A chunk of another kind before the track is skipped.
    AudioBytes withAlien(good.begin(), good.begin() + 14);
    PutTag(&withAlien, "XFIH");
    PutBE32(&withAlien, 3);
    withAlien.insert(withAlien.end(), {1, 2, 3});
    withAlien.insert(withAlien.end(), good.begin() + 14, good.end());
    EXPECT_TRUE(Parse(withAlien, &sequence));
}

// Channel and tempo events count together against the cap; a file at the cap
// is read whole, one past it is refused for its size, not as damaged.
TEST(MidiFileTest, FilesHoldingMoreEventsThanAnyPieceAreRefused)
{
    const size_t cap = dmusic::maxMidiEvents;
    MidiTrack tempo;
    tempo.Tempo(0, 500000);
    tempo.End(0);
    struct Case {
        size_t channelEvents;
        bool withTempoTrack;
        MidiFileResult expected;
    } cases[] = {
        {cap, false, MidiFileResult::ok},
        {cap - 1, true, MidiFileResult::ok},
        {cap + 1, false, MidiFileResult::tooManyEvents},
        {cap, true, MidiFileResult::tooManyEvents},
    };
    for (const Case &c : cases) {
        AudioBytes flood = FloodedMidi(c.channelEvents);
        MidiTrack floodTrack;
        floodTrack.events.assign(flood.begin() + 22, flood.end()); // past both chunk headers
        AudioBytes file = c.withTempoTrack ? MakeMidi(1, 480, {tempo, floodTrack}) : flood;
        MidiSequence sequence;
        EXPECT_EQ(Read(file, &sequence), c.expected) << c.channelEvents << " " << c.withTempoTrack;
        if (c.expected == MidiFileResult::ok) {
            EXPECT_EQ(sequence.events.size(), c.channelEvents);
            EXPECT_EQ(sequence.lengthFrames, 22050u);
        }
    }
}

} // namespace
