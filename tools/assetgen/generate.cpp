// generate.cpp - deciding what to make, making it in worker processes and
// recording the set. Workers are processes rather than threads because the
// engine keeps its state in globals: each worker starts an engine of its own
// (only once it takes a file that needs one), takes the next file from a
// counter shared with the others, and reports each file's outcome in shared
// memory. Every file depends on its name alone, so the order in which
// workers take files changes nothing in the bytes.
#include "assetgen/assetgen.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <thread>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "assetgen/enginesession.h"
#include "assetgen/fonttext.h"
#include "assetgen/manifest.h"

const char *const kAssetManifestName = "assetgen.manifest";

namespace
{
const int kMaxJobs = 4;
const int kSessionWidth = 64;
const int kSessionHeight = 64;

enum Outcome : unsigned char
{
    OUTCOME_PENDING = 0,
    OUTCOME_MADE = 1,
    OUTCOME_FAILED = 2
};

// What the workers share: the next file to take, then each file's outcome.
struct SharedState
{
    std::atomic<int> next;
};

Outcome *Outcomes(SharedState *shared)
{
    return (Outcome *)(shared + 1);
}

bool MakeFolders(const std::string &file)
{
    for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1))
    {
        std::string folder = file.substr(0, at);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

void RunWorker(const std::string &folder, const std::vector<const AssetEntry *> &work, SharedState *shared)
{
    std::unique_ptr<EngineSession> engine;
    for (int index = shared->next++; index < (int)work.size(); index = shared->next++)
    {
        const AssetEntry &entry = *work[(size_t)index];
        if (entry.needsEngine && !engine)
            engine.reset(new EngineSession(kSessionWidth, kSessionHeight));
        std::string file = folder + "/" + entry.path;
        bool ok = (!entry.needsEngine || engine->Started()) && MakeFolders(file) && entry.make(file);
        if (!ok)
            fprintf(stderr, "assetgen: could not make %s\n", entry.path.c_str());
        Outcomes(shared)[index] = ok ? OUTCOME_MADE : OUTCOME_FAILED;
    }
}

// Runs the work in jobs processes; false when a worker could not be started
// or ended abnormally (its files count as failed).
void RunWorkers(const std::string &folder, const std::vector<const AssetEntry *> &work, int jobs, SharedState *shared)
{
    std::vector<pid_t> workers;
    fflush(stdout);
    fflush(stderr);
    for (int j = 0; j < jobs; j++)
    {
        pid_t pid = fork();
        if (pid == 0)
        {
            RunWorker(folder, work, shared);
            fflush(stderr);
            _exit(0);
        }
        if (pid > 0)
            workers.push_back(pid);
    }
    // Without any worker, the files are made here.
    if (workers.empty())
        RunWorker(folder, work, shared);
    for (pid_t pid : workers)
    {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

int JobCount(const AssetGenOptions &options, size_t files)
{
    int jobs = options.jobs;
    if (jobs <= 0)
    {
        jobs = (int)std::thread::hardware_concurrency();
        jobs = jobs < 1 ? 1 : (jobs > kMaxJobs ? kMaxJobs : jobs);
    }
    return (size_t)jobs > files ? (int)files : jobs;
}
} // namespace

std::string AssetFingerprint()
{
    ManifestFile program, font;
    ChecksumFile("/proc/self/exe", &program);
    ChecksumFile(CaptionFontPath(), &font);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library library;
    if (FT_Init_FreeType(&library) == 0)
    {
        FT_Library_Version(library, &major, &minor, &patch);
        FT_Done_FreeType(library);
    }
    char text[256];
    snprintf(text, sizeof(text), "program %08x:%llu font %08x:%llu png %s zlib %s freetype %d.%d.%d", program.checksum,
             (unsigned long long)program.size, font.checksum, (unsigned long long)font.size, png_get_libpng_ver(NULL),
             zlibVersion(), major, minor, patch);
    return text;
}

AssetGenResult GenerateAssets(const std::string &folder, const AssetGenOptions &options)
{
    AssetGenResult result;
    const std::vector<AssetEntry> &entries = options.entries ? *options.entries : AssetCatalogue();
    std::string fingerprint = options.fingerprint.empty() ? AssetFingerprint() : options.fingerprint;
    std::string manifestFile = folder + "/" + kAssetManifestName;

    Manifest previous;
    bool current = ReadManifest(manifestFile, &previous) && previous.fingerprint == fingerprint;
    Manifest next;
    next.fingerprint = fingerprint;
    std::vector<const AssetEntry *> work;
    for (const AssetEntry &entry : entries)
    {
        ManifestFile found;
        auto listed = previous.files.find(entry.path);
        if (current && listed != previous.files.end() && ChecksumFile(folder + "/" + entry.path, &found) &&
            found.size == listed->second.size && found.checksum == listed->second.checksum)
        {
            next.files[entry.path] = found;
            result.kept++;
        }
        else
        {
            work.push_back(&entry);
        }
    }
    if (work.empty() && current && previous.files.size() == next.files.size())
    {
        result.ok = true;
        return result;
    }
    // An interrupted run leaves no manifest behind, and so counts as stale.
    if (!MakeFolders(manifestFile))
        return result;
    remove(manifestFile.c_str());

    size_t bytes = sizeof(SharedState) + work.size();
    void *memory = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return result;
    SharedState *shared = new (memory) SharedState();
    shared->next = 0;
    for (size_t i = 0; i < work.size(); i++)
        Outcomes(shared)[i] = OUTCOME_PENDING;
    RunWorkers(folder, work, JobCount(options, work.size()), shared);
    for (size_t i = 0; i < work.size(); i++)
    {
        ManifestFile made;
        if (Outcomes(shared)[i] == OUTCOME_MADE && ChecksumFile(folder + "/" + work[i]->path, &made))
        {
            next.files[work[i]->path] = made;
            result.made++;
        }
        else
        {
            result.failed.push_back(work[i]->path);
        }
    }
    munmap(memory, bytes);
    result.ok = result.failed.empty() && WriteManifest(manifestFile, next);
    return result;
}
