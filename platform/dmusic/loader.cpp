// loader.cpp - the DirectMusic loader: a search folder and MIDI files read
// into segments through the program's path rules. Files far larger than any
// tune are refused unread, and those holding more events than any tune as
// soon as that shows; no allocation failure leaves the loader as an
// exception. The caller gets a failure code and tells the user.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "../dsound/mixer.h"
#include "music_objects.h"
#include "platform/path.h"

namespace dmusic {

namespace {

// Each UTF-16 unit below 0x80 is kept and any other becomes '?', so L"é.mid" becomes "?.mid". A
// null text gives an empty string. The result is used for log lines and the segment's name.
std::string Narrow(const WCHAR *text)
{
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? (char)*text : '?';
    return out;
}

// No real piece comes near this; larger files are refused before reading.
constexpr long maxMusicFileBytes = 16L << 20;

enum class ReadResult { ok, failed, tooLarge };

// The size is found by seeking to the end. A stream that cannot tell its size or cannot rewind
// counts as failed. The cap is checked before resize, so an oversized file costs no memory.
ReadResult ReadWholeFile(const char *path, std::vector<uint8_t> *bytes)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return ReadResult::failed;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return ReadResult::failed;
    }
    if (size > maxMusicFileBytes) {
        fclose(file);
        return ReadResult::tooLarge;
    }
    bytes->resize((size_t)size);
    // A short read, for example from a file that shrank after ftell, is a failure.
    bool ok = fread(bytes->data(), 1, bytes->size(), file) == bytes->size() && !ferror(file);
    fclose(file);
    return ok ? ReadResult::ok : ReadResult::failed;
}

// Holds only the search folder. QueryInterface offers nothing, so the loader is reached only
// through the pointer CoCreateInstance returns.
class Loader : public IDirectMusicLoader8 {
public:
    HRESULT QueryInterface(REFIID, void **ppvObject) override
    {
        if (ppvObject)
            *ppvObject = NULL;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override
    {
        ULONG left = --references;
        if (left == 0) {
            audio::Log("Release loader");
            delete this;
        }
        return left;
    }

    // The all-types class and the segment class set the same single folder, and each call replaces
    // it. The path is copied, so the caller's buffer need not outlive the call.
    HRESULT SetSearchDirectory(REFGUID rguidClass, WCHAR *pwzPath, BOOL fClear) override
    {
        (void)fClear; // nothing is cached
        if (rguidClass != GUID_DirectMusicAllTypes && rguidClass != CLSID_DirectMusicSegment)
            return DMUS_E_TYPE_UNSUPPORTED;
        if (!pwzPath)
            return E_POINTER;
        folder = pwzPath;
        audio::Log("SetSearchDirectory \"%s\"", Narrow(pwzPath).c_str());
        return S_OK;
    }

    HRESULT LoadObjectFromFile(REFGUID rguidClassID, REFIID iidInterfaceID, WCHAR *pwzFilePath,
                               void **ppObject) override
    {
        if (!ppObject || !pwzFilePath)
            return E_POINTER;
        *ppObject = NULL;
        if (rguidClassID != CLSID_DirectMusicSegment)
            return DMUS_E_TYPE_UNSUPPORTED;
        if (iidInterfaceID != IID_IDirectMusicSegment8)
            return E_NOINTERFACE;
        std::wstring name = pwzFilePath;
        // A name starting with a slash or backslash is used as given. Any other name is joined to
        // the folder with '/', so L"Music" and L"a.mid" give L"Music/a.mid". With no folder set,
        // the name is used unchanged.
        bool absolute = !name.empty() && (name[0] == L'/' || name[0] == L'\\');
        if (!absolute && !folder.empty())
            name = folder + L"/" + name;
        char path[4096];
        // If PlatformResolvePathW refuses the name, the loader returns a bad-path error and does
        // not touch the file.
        if (!PlatformResolvePathW(name.c_str(), path, sizeof(path)))
            return DMUS_E_LOADER_BADPATH;
        std::string logName = Narrow(pwzFilePath);
        audio::Log("LoadObjectFromFile %s", logName.c_str());
        HRESULT failure;
        if (audio::ShouldFail(AUDIO_TEST_LOAD_OBJECT, &failure))
            return failure;
        // LoadSegment allocates the file's bytes, the sequence and the segment. Catching bad_alloc
        // here turns any of those failures into a return code instead of an exception leaving the
        // loader.
        try {
            return LoadSegment(path, logName, ppObject);
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        }
    }

private:
    // A read error gives failed-open. An oversized file and one with too many events both give
    // too-large, and a file the parser rejects gives unsupported stream. *ppObject stays null in
    // all of these cases.
    static HRESULT LoadSegment(const char *path, const std::string &logName, void **ppObject)
    {
        std::vector<uint8_t> bytes;
        switch (ReadWholeFile(path, &bytes)) {
        case ReadResult::failed:
            return DMUS_E_LOADER_FAILEDOPEN;
        case ReadResult::tooLarge:
            return DMUS_E_LOADER_TOOLARGE;
        case ReadResult::ok:
            break;
        }
        // The sequence is shared, so the segment and every play request holding it each keep it
        // alive.
        auto sequence = std::make_shared<MidiSequence>();
        switch (ParseMidiFile(bytes.data(), bytes.size(), audio::outputRate, sequence.get())) {
        case MidiFileResult::malformed:
            return DMUS_E_UNSUPPORTED_STREAM;
        case MidiFileResult::tooManyEvents:
            return DMUS_E_LOADER_TOOLARGE;
        case MidiFileResult::ok:
            break;
        }
        // The segment is named by the last path component, so "music\\a.mid" gives "a.mid".
        size_t slash = logName.find_last_of("/\\");
        *ppObject = static_cast<IDirectMusicSegment8 *>(
            new Segment(sequence, slash == std::string::npos ? logName : logName.substr(slash + 1)));
        return S_OK;
    }

    // Starts at one for the reference handed to the caller.
    std::atomic<ULONG> references{1};
    std::wstring folder;
};

} // namespace

IDirectMusicLoader8 *NewLoader() { return new Loader; }

} // namespace dmusic
