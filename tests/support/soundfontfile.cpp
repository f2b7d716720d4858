// soundfontfile.cpp - the one-preset SoundFont (see soundfontfile.h): an
// "sfbk" RIFF form with its INFO, sample data and the preset, instrument
// and sample tables, each closed by its terminal record.
#include "support/soundfontfile.h"

#include <cmath>
#include <cstring>

namespace {

const uint32_t kPeriod = 100; // samples: 441 Hz at 44100 a second
const uint32_t kLength = 10 * kPeriod;

void PutName(AudioBytes *bytes, const char *name)
{
    char field[20] = {};
    strncpy(field, name, sizeof(field) - 1);
    bytes->insert(bytes->end(), field, field + sizeof(field));
}

// A generator or bag record: two 16-bit words.
void PutPair(AudioBytes *bytes, uint16_t first, uint16_t second)
{
    PutLE16(bytes, first);
    PutLE16(bytes, second);
}

AudioBytes List(const char *type, const std::vector<std::pair<const char *, AudioBytes>> &chunks)
{
    AudioBytes list;
    PutTag(&list, type);
    for (const auto &chunk : chunks)
        PutChunk(&list, chunk.first, chunk.second);
    return list;
}

} // namespace

AudioBytes SineSoundFont()
{
    AudioBytes version, engine = {'E', 'M', 'U', '8', '0', '0', '0', 0}, name = {'S', 'i', 'n', 'e', 0, 0};
    PutPair(&version, 2, 1);

    AudioBytes samples;
    for (uint32_t i = 0; i < kLength; ++i)
        PutLE16(&samples, (uint16_t)(int16_t)std::lround(16384 * std::sin(2 * M_PI * i / kPeriod)));
    samples.resize(samples.size() + 2 * 46); // the 46 silent points every sample is followed by

    AudioBytes presets, presetBags, presetModulators(10), presetGenerators;
    PutName(&presets, "Sine");
    PutPair(&presets, 0, 0);   // program, bank
    PutLE16(&presets, 0);      // first bag
    presets.resize(presets.size() + 12); // library, genre, morphology
    PutName(&presets, "EOP");
    PutPair(&presets, 0, 0);
    PutLE16(&presets, 1);
    presets.resize(presets.size() + 12);
    PutPair(&presetBags, 0, 0);
    PutPair(&presetBags, 1, 0);
    PutPair(&presetGenerators, 41, 0); // instrument 0
    PutPair(&presetGenerators, 0, 0);

    AudioBytes instruments, instrumentBags, instrumentModulators(10), instrumentGenerators;
    PutName(&instruments, "Sine");
    PutLE16(&instruments, 0);
    PutName(&instruments, "EOI");
    PutLE16(&instruments, 1);
    PutPair(&instrumentBags, 0, 0);
    PutPair(&instrumentBags, 2, 0);
    PutPair(&instrumentGenerators, 54, 1); // loops while the key is down
    PutPair(&instrumentGenerators, 53, 0); // sample 0, last in its zone
    PutPair(&instrumentGenerators, 0, 0);

    AudioBytes headers;
    PutName(&headers, "Sine");
    PutLE32(&headers, 0);       // start
    PutLE32(&headers, kLength); // end
    PutLE32(&headers, 0);       // loop start
    PutLE32(&headers, kLength); // loop end
    PutLE32(&headers, 44100);
    headers.push_back(60); // original pitch
    headers.push_back(0);  // correction
    PutPair(&headers, 0, 1); // link, mono
    PutName(&headers, "EOS");
    headers.resize(headers.size() + 26);

    AudioBytes body;
    PutTag(&body, "sfbk");
    PutChunk(&body, "LIST", List("INFO", {{"ifil", version}, {"isng", engine}, {"INAM", name}}));
    PutChunk(&body, "LIST", List("sdta", {{"smpl", samples}}));
    PutChunk(&body, "LIST", List("pdta", {{"phdr", presets},
                                          {"pbag", presetBags},
                                          {"pmod", presetModulators},
                                          {"pgen", presetGenerators},
                                          {"inst", instruments},
                                          {"ibag", instrumentBags},
                                          {"imod", instrumentModulators},
                                          {"igen", instrumentGenerators},
                                          {"shdr", headers}}));
    AudioBytes file;
    PutChunk(&file, "RIFF", body);
    return file;
}
