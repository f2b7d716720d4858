// loader.cpp - the DirectMusic loader: a search folder and MIDI files read
// into segments through the program's path rules.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../dsound/mixer.h"
#include "music_objects.h"
#include "platform/path.h"

namespace dmusic {

namespace {

std::string Narrow(const WCHAR *text)
{
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? (char)*text : '?';
    return out;
}

bool ReadWholeFile(const char *path, std::vector<uint8_t> *bytes)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return false;
    uint8_t block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof(block), file)) > 0)
        bytes->insert(bytes->end(), block, block + got);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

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
        bool absolute = !name.empty() && (name[0] == L'/' || name[0] == L'\\');
        if (!absolute && !folder.empty())
            name = folder + L"/" + name;
        char path[4096];
        if (!PlatformResolvePathW(name.c_str(), path, sizeof(path)))
            return DMUS_E_LOADER_BADPATH;
        std::string logName = Narrow(pwzFilePath);
        audio::Log("LoadObjectFromFile %s", logName.c_str());
        HRESULT failure;
        if (audio::ShouldFail(AUDIO_TEST_LOAD_OBJECT, &failure))
            return failure;
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(path, &bytes))
            return DMUS_E_LOADER_FAILEDOPEN;
        auto sequence = std::make_shared<MidiSequence>();
        if (!ParseMidiFile(bytes.data(), bytes.size(), audio::outputRate, sequence.get()))
            return DMUS_E_UNSUPPORTED_STREAM;
        size_t slash = logName.find_last_of("/\\");
        *ppObject = static_cast<IDirectMusicSegment8 *>(
            new Segment(sequence, slash == std::string::npos ? logName : logName.substr(slash + 1)));
        return S_OK;
    }

private:
    std::atomic<ULONG> references{1};
    std::wstring folder;
};

} // namespace

IDirectMusicLoader8 *NewLoader() { return new Loader; }

} // namespace dmusic
