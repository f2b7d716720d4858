// The music loader's MIDI reader: any bytes either make a sequence of at
// most maxMidiEvents events, in time order, inside the piece and of channel
// messages only, or are refused.
#include <cstring>

#include "dmusic/midi_file.h"
#include "support/audiofiles.h"
#include "support/fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dmusic::MidiSequence sequence;
    if (dmusic::ParseMidiFile(data, size, 44100, &sequence) != dmusic::MidiFileResult::ok)
        return 0;
    if (sequence.events.size() > dmusic::maxMidiEvents)
        abort();
    uint64_t previous = 0;
    for (const dmusic::MidiEvent &event : sequence.events) {
        if (event.frame < previous || event.frame > sequence.lengthFrames || event.status < 0x80 ||
            event.status > 0xEF || event.data1 > 0x7F || event.data2 > 0x7F)
            abort();
        previous = event.frame;
    }
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    seeds->push_back(SimpleMidi());
    MidiTrack tempo;
    tempo.Tempo(0, 600000);
    tempo.Tempo(96, 300000);
    tempo.End(384);
    MidiTrack notes;
    notes.Event(0, {0xB2, 7, 100});
    notes.Event(0, {0x92, 60, 90});
    notes.Event(48, {62, 90});
    notes.Event(48, {0xE2, 0, 64});
    notes.Event(0, {0xF0, 3, 0x43, 0x10, 0xF7});
    notes.Event(0, {0xFF, 0x03, 2, 'h', 'i'});
    notes.Event(96, {0x82, 60, 0});
    notes.End(0);
    seeds->push_back(MakeMidi(1, 96, {tempo, notes}));
}
