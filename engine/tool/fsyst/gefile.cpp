// gefile.cpp - the engine file functions over the file-system manager: mode
// texts become access flags, and each call goes to the method table of the
// file system that owns the file object.
#include "tool/fsyst/gefile.h"

#include <cstring>

#include "plcore/gedebug.h"
#include "tool/fsyst/gtfsmgr.h"

static GeUInt32 AccessFlagsFromMode(const GeChar *mode);

GtFile *GeFopen(const GeChar *path, const GeChar *mode)
{
    GEASSERT(path);
    GEASSERT(mode);
    if (!path || !mode)
        return NULL;
    GeUInt32 flags = AccessFlagsFromMode(mode);
    if (!flags)
        return NULL;
    return GtFSManagerFOpen(path, flags, NULL, NULL);
}

GeInt32 GeFclose(GtFile *file)
{
    GEASSERT(file);
    if (!file)
        return -1;
    return _gtFSManagerReleaseFile(file) ? 0 : -1;
}

GeUInt32 GeFread(void *buffer, GeUInt32 size, GeUInt32 count, GtFile *file)
{
    GEASSERT(size);
    GEASSERT(file);
    GeUInt64 bytes = (GeUInt64)size * count;
    if (!size || !file || !buffer || bytes > 0xFFFFFFFFu)
        return 0;
    return file->fileSystem->fRead(file, buffer, (GeUInt32)bytes) / size;
}

GeUInt32 GeFwrite(const void *buffer, GeUInt32 size, GeUInt32 count, GtFile *file)
{
    GEASSERT(size);
    GEASSERT(file);
    GeUInt64 bytes = (GeUInt64)size * count;
    if (!size || !file || !buffer || bytes > 0xFFFFFFFFu)
        return 0;
    return file->fileSystem->fWrite(file, buffer, (GeUInt32)bytes) / size;
}

GeInt32 GeFseek(GtFile *file, GeInt32 offset, GeInt32 whence)
{
    GEASSERT(file);
    if (!file || whence < 0 || whence > 2)
        return -1;
    GeUInt32 position = file->fileSystem->setPosition(file, offset, whence + 1);
    return (position == 0xFFFFFFFFu) ? -1 : 0;
}

GeChar *GeFgets(GeChar *buffer, GeInt32 size, GtFile *fptr)
{
    GEASSERT(buffer);
    GEASSERT(fptr);
    if (!buffer || !fptr || size < 2)
        return NULL;

    GeUInt32 count = fptr->fileSystem->fRead(fptr, buffer, (GeUInt32)size - 1);
    if (!count)
        return NULL;

    GeUInt32 i = 0;
    while (i < count && buffer[i] != '\n')
    {
        // A carriage return directly before a line feed is dropped.
        if (buffer[i] == '\r' && i + 1 < count && buffer[i + 1] == '\n')
        {
            memmove(buffer + i, buffer + i + 1, count - i - 1);
            count--;
            continue;
        }
        i++;
    }
    if (i == count)
    {
        // The buffer may end between a carriage return and its line feed:
        // the next byte decides, and the line ends as any other would.
        if (count && buffer[count - 1] == '\r')
        {
            GeChar next;
            GeUInt32 peeked = fptr->fileSystem->fRead(fptr, &next, 1);
            if (peeked && next == '\n')
                buffer[count - 1] = '\n';
            else if (peeked)
                fptr->fileSystem->setPosition(fptr, -1, GTFILE_SEEK_CURRENT);
        }
        buffer[count] = '\0';
        return buffer;
    }
    buffer[i + 1] = '\0';
    // Give back what was read beyond the line, for the next read.
    if (i + 1 < count)
        fptr->fileSystem->setPosition(fptr, (GeInt32)(i + 1) - (GeInt32)count,
                                      GTFILE_SEEK_CURRENT);
    return buffer;
}

GeInt32 GeFputs(const GeChar *text, GtFile *file)
{
    GEASSERT(text);
    GEASSERT(file);
    if (!text || !file)
        return 0;
    size_t length = strlen(text);
    if (!length || length > 0xFFFFFFFFu)
        return 0;
    return (GeInt32)file->fileSystem->fWrite(file, text, (GeUInt32)length);
}

BOOL GeFeof(GtFile *file)
{
    GEASSERT(file);
    if (!file)
        return TRUE;
    return file->fileSystem->isEOF(file);
}

BOOL GeFexist(const GeChar *path)
{
    GEASSERT(path);
    if (!path)
        return FALSE;
    GtFileSystem *fs = GtFSManagerGetFileSystemFromFileName(path);
    if (!fs)
        return FALSE;
    return fs->fileExists(fs, path);
}

GeInt32 GeFtell(GtFile *file)
{
    if (!file)
        return -1;
    return (GeInt32)(GeUInt32)file->position;
}

BOOL GeFAsyncCancel(GtFile *fptr)
{
    GEASSERT(fptr);
    if (!fptr)
        return FALSE;
    return fptr->fileSystem->abort(fptr);
}

// "r" reads ("r+" reads and writes at the end), "w" creates or truncates
// ("w+" also reads), "a" writes at the end ("a+" also reads, "ab" also
// creates); the letters may stand anywhere in the text.
static GeUInt32 AccessFlagsFromMode(const GeChar *mode)
{
    BOOL plus = strchr(mode, '+') != NULL;
    GeUInt32 flags = 0;
    if (strchr(mode, 'r'))
    {
        flags |= GTFILE_ACCESS_OPEN_READ;
        if (plus)
            flags = GTFILE_ACCESS_OPEN_READ | GTFILE_ACCESS_OPEN_WRITE | GTFILE_ACCESS_OPEN_APPEND;
    }
    if (strchr(mode, 'w'))
    {
        flags |= GTFILE_ACCESS_OPEN_WRITE | GTFILE_ACCESS_OPEN_CREATE;
        if (plus)
            flags |= GTFILE_ACCESS_OPEN_READ;
    }
    if (strchr(mode, 'a'))
    {
        flags |= GTFILE_ACCESS_OPEN_WRITE | GTFILE_ACCESS_OPEN_APPEND;
        if (plus)
            flags |= GTFILE_ACCESS_OPEN_READ;
        if (strchr(mode, 'b'))
            flags |= GTFILE_ACCESS_OPEN_CREATE;
    }
    return flags;
}
