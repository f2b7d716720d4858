// path.h - how every stand-in (and the program's own C-library opens) turns
// the program's Windows-style paths into host paths: "\" and "/" are both
// separators, a leading one makes the path absolute, otherwise it is relative
// to the working directory; each component that does not exist as written is
// matched without regard to ASCII case (".\Data\Map01.Dat" finds
// "data/map01.dat"). Components that match nothing are kept as written, so a
// file about to be created keeps its name.
#ifndef PLATFORM_PATH_H
#define PLATFORM_PATH_H

#include <cstddef>
#include <cstdio>

#include "platform/wintypes.h"

// Writes the host path into out (NUL-terminated). FALSE when path is NULL or
// the result does not fit in outSize bytes.
BOOL PlatformResolvePath(const char *path, char *out, size_t outSize);

// The same for a wide path (the music loader's), written out as UTF-8.
BOOL PlatformResolvePathW(const WCHAR *path, char *out, size_t outSize);

// fopen of a resolved path (NULL with errno set on failure); the mode is the
// C library's ("b" and "t" are accepted).
FILE *PlatformFopen(const char *path, const char *mode);

#endif
