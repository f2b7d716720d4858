// replaymain.cpp - the main of a target's replay executable, which ctest
// runs in the ordinary sanitizer build (no libFuzzer needed):
//
//   fuzz_replay_<target> [FILE|FOLDER]...   runs the target's seeds, then
//                                           every file given or found in the
//                                           folders (missing folders are
//                                           skipped); a fault aborts
//   fuzz_replay_<target> --write-seeds DIR  writes the starting inputs as files to DIR
//                                           (the start of a fuzzing corpus)
//
// An assertion aborts (see fuzzengine.cpp), and so does an allocation above
// 64 MB in a sanitizer build.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/fuzztarget.h"

namespace fs = std::filesystem;

// In a sanitizer build, any one allocation above the cap aborts the replay,
// as libFuzzer's -malloc_limit_mb does in scripts/fuzz.sh: no input may make
// a reader allocate by what a file claims rather than by what it holds.
extern "C" const char *__asan_default_options(void)
{
    return "max_allocation_size_mb=64:allocator_may_return_null=0";
}

static int WriteSeeds(const char *folder, const FuzzSeeds &seeds)
{
    fs::create_directories(folder);
    for (size_t i = 0; i < seeds.size(); i++)
    {
        char name[32];
        snprintf(name, sizeof(name), "seed-%03zu", i);
        std::ofstream out(fs::path(folder) / name, std::ios::binary);
        out.write((const char *)seeds[i].data(), (std::streamsize)seeds[i].size());
        if (!out)
        {
            fprintf(stderr, "cannot write %s/%s\n", folder, name);
            return 1;
        }
    }
    printf("%zu seeds written to %s\n", seeds.size(), folder);
    return 0;
}

static void RunFile(const fs::path &path, size_t *count)
{
    std::ifstream in(path, std::ios::binary);
    FuzzBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    printf("replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
    fflush(stdout);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    (*count)++;
}

int main(int argc, char **argv)
{
    FuzzEngineStart();
    FuzzSeeds seeds;
    FuzzTargetSeeds(&seeds);
    if (argc == 3 && strcmp(argv[1], "--write-seeds") == 0)
    {
        int result = WriteSeeds(argv[2], seeds);
        FuzzEngineStop();
        return result;
    }

    for (const FuzzBytes &seed : seeds)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    size_t files = 0;
    for (int i = 1; i < argc; i++)
    {
        fs::path path(argv[i]);
        if (fs::is_directory(path))
        {
            for (const fs::directory_entry &entry : fs::directory_iterator(path))
                if (entry.is_regular_file() && entry.path().filename() != "README")
                    RunFile(entry.path(), &files);
        }
        else if (fs::is_regular_file(path))
            RunFile(path, &files);
    }
    FuzzEngineStop();
    printf("%zu seeds and %zu files replayed without a fault\n", seeds.size(), files);
    return 0;
}
