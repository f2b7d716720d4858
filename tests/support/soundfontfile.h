// soundfontfile.h - a SoundFont 2 file built in memory for the music tests:
// far smaller and quicker to load than a General MIDI font, yet heard.
#ifndef TESTS_SUPPORT_SOUNDFONTFILE_H
#define TESTS_SUPPORT_SOUNDFONTFILE_H

#include "support/audiofiles.h"

// One preset, bank 0 program 0 (the piano the tests' pieces choose), over
// the whole keyboard: a looped sine wave at half of full scale that sounds
// 441 Hz on note 60.
AudioBytes SineSoundFont();

#endif
