// File-system paths: a path routed to a file system by its device prefix
// (beside the default one, file systems named by "d:" and by a long device
// name), its file name split off and rebuilt into buffers of every size, and
// the existence test, which goes down to the operating system.
#include <cstring>
#include <string>

#include "support/fuzztarget.h"
#include "tool/fsyst/gefile.h"
#include "tool/fsyst/gtfsmgr.h"
#include "tool/fsyst/gtwinfs.h"

static void RegisterDevices(void)
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    GtFileSystem *d = GtWinFSystemInit(2, "d:", "dev");
    GtFileSystem *wide = GtWinFSystemInit(2, "a-rather-long-device-name:", "long");
    if (!d || !wide || !GtFSManagerRegister(d) || !GtFSManagerRegister(wide))
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    RegisterDevices();
    std::string path((const char *)data, size);
    path = path.c_str(); // a path ends at its first zero

    GtFileSystem *fs = GtFSManagerGetFileSystemFromFileName(path.c_str());
    if (!fs)
        abort(); // the default file system takes every path
    const GeChar *fileName = _gtGetFileNameFromDeviceName(path.c_str());
    if (fileName < path.c_str() || fileName > path.c_str() + path.size())
        abort();
    const GeChar *device = GtFileSystemGetDeviceName(fs);
    for (GeUInt32 bufferSize : {0u, 1u, 8u, 64u, 300u})
    {
        std::string buffer(bufferSize + 1, '\x7F');
        GeChar *built = _gtFSBuildFileName(&buffer[0], bufferSize, device ? device : "", fileName,
                                           '/');
        if (built && (buffer[bufferSize] != '\x7F' || strlen(built) >= bufferSize))
            abort(); // written past the buffer's size
    }
    GeFexist(path.c_str());
    FuzzEndInput();
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    for (const char *path : {"models/board.dff", "D:\\textures\\tile.png", "x:y:d:z",
                             "a-rather-long-device-name:file", "/tmp", ""})
        seeds->push_back(FuzzBytes(path, path + strlen(path)));
}
