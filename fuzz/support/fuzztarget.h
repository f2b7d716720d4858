// fuzztarget.h - what every fuzz target defines and what the harness gives
// it. A target is one file in fuzz/targets/ that feeds arbitrary bytes to one
// reader and writes that reader's seed inputs with the engine's own writers:
//
//   #include "support/fuzztarget.h"
//
//   void FuzzTargetSeeds(FuzzSeeds *seeds)
//   {
//       GeStream *stream = FuzzOpenWriter();
//       ... write a valid object with the engine's writer ...
//       seeds->push_back(FuzzTakeWritten(stream));
//   }
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
//   {
//       FuzzEngineStart();
//       GeStream *stream = FuzzOpenReader(data, size);
//       ... run the reader, free what it made ...
//       FuzzEndInput();
//       return 0;
//   }
//
// The same file builds the libFuzzer executable (scripts/fuzz.sh) and the
// replay executable that ctest runs over the starting inputs and fuzz/crashes/<target>/.
#ifndef FUZZ_SUPPORT_FUZZTARGET_H
#define FUZZ_SUPPORT_FUZZTARGET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geengine.h"
#include "plcore/gestream.h"

using FuzzBytes = std::vector<uint8_t>;
using FuzzSeeds = std::vector<FuzzBytes>;

// Defined by each target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
void FuzzTargetSeeds(FuzzSeeds *seeds);

// Starts the engine once per process: null driver, the fuzz plugins on frames
// and cameras, the animation toolkit and the skeleton, user-data and skin
// plugins, the game's file system, and a debug handler that aborts on an
// assertion, since no file may trigger one.
void FuzzEngineStart(void);
// Stops the engine again (the replay main calls it before exit).
void FuzzEngineStop(void);
// Ends an input: reads and drops the pending engine error, and empties the
// null driver's call log.
void FuzzEndInput(void);

// A read stream over exactly the given bytes (closed by FuzzCloseStream).
GeStream *FuzzOpenReader(const uint8_t *data, size_t size);
// A read stream over a file holding the given bytes, through the engine's
// file functions; NULL when the file cannot be written.
GeStream *FuzzOpenFileReader(const uint8_t *data, size_t size);
void FuzzCloseStream(GeStream *stream);
// The path of the scratch file that FuzzOpenFileReader writes.
const char *FuzzScratchPath(void);
// Writes the bytes to the scratch file; false when that fails.
bool FuzzWriteScratch(const uint8_t *data, size_t size);

// Runs read over a memory stream and over a file stream of the same bytes
// and aborts when the two outcomes (as the reader describes them) differ.
void FuzzReadBothStreams(const uint8_t *data, size_t size, std::string (*read)(GeStream *));

// A memory write stream, and its bytes once closed.
GeStream *FuzzOpenWriter(void);
FuzzBytes FuzzTakeWritten(GeStream *stream);

// Plugins that the harness registers on frames, cameras and materials (after
// attaching the world layer, as the game does) before the engine
// opens, so that extension chunks have data to read: each saves up to
// fuzzWordsMax 32-bit words.
constexpr GeUInt32 fuzzWordsPluginID = 0x0FF1;
constexpr GeInt32 fuzzWordsMax = 4;
struct FuzzWords
{
    GeInt32 count;
    GeInt32 words[fuzzWordsMax];
};
FuzzWords *FuzzFrameWords(void *frame);
FuzzWords *FuzzCameraWords(void *camera);
FuzzWords *FuzzMaterialWords(void *material);

#endif
