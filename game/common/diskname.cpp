// diskname.cpp - file names for the terminal, resolved as the platform opens
// them.
#include "common/diskname.h"

#include <climits>

#include "platform/path.h"

std::string DiskName(const char *path)
{
    char resolved[PATH_MAX];
    if (path == nullptr || !PlatformResolvePath(path, resolved, sizeof resolved))
    {
        return path ? path : "";
    }
    return resolved;
}

std::string DiskName(const wchar_t *path)
{
    char resolved[PATH_MAX];
    if (path == nullptr || !PlatformResolvePathW(path, resolved, sizeof resolved))
    {
        return "";
    }
    return resolved;
}
