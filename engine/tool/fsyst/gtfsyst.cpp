// gtfsyst.cpp - what every file system shares: its generic initialisation,
// the device name and file-name building, end-of-file, status, registration
// callbacks and the outstanding-operation callback of a file.
#include "tool/fsyst/gtfsyst.h"

#include <cstring>

#include "plcore/gememory.h"
#include "tool/fsyst/gtfsmgr.h"

// getFileObject must be set before the call, because every slot is reset to closed, synchronous
// and owned by fs. Capacity and name are checked only against file systems already registered. A
// NULL fs or name returns GTFS_ERROR_FSNAMEINUSE.
GeInt32 _gtFSInit(GtFileSystem *fs, GeInt32 maxNbOpenFiles, const GeChar *name,
                  const GeChar *deviceName)
{
    GEASSERT(fs);
    GEASSERT(name);
    if (!fs || !name)
        return GTFS_ERROR_FSNAMEINUSE;
    // The name field holds 4 characters: refuse longer ones before copying.
    GEASSERT(strlen(name) < GTFS_MAX_NAME_LENGTH);
    if (strlen(name) >= GTFS_MAX_NAME_LENGTH)
        return GTFS_ERROR_NAMETOOLONG;
    if (!_gtFSManagerIsNewFSRegistrable())
        return GTFS_ERROR_MAXFSREACHED;
    if (_gtFSManagerIsFSNameInUse(name))
        return GTFS_ERROR_FSNAMEINUSE;

    // The length check above leaves at most 4 characters and a terminator for the 5-byte field.
    strcpy(fs->name, name);
    fs->maxNbOpenFiles = maxNbOpenFiles;
    fs->defaultToAsync = FALSE;
    for (GeInt32 i = 0; i < maxNbOpenFiles; i++)
    {
        GtFile *file = fs->getFileObject(fs, (GeUInt32)i);
        file->status = GTFILE_STATUS_CLOSED;
        file->asynchronous = FALSE;
        file->fileSystem = fs;
    }
    // When this fails, the file objects are already reset, but status is not yet set to 2 and the
    // callbacks are not cleared.
    GeInt32 result = GtFileSystemSetDeviceName(fs, deviceName);
    if (result != GTFS_ERROR_NOERROR)
        return result;
    fs->status = 2;
    fs->registerCallBack = NULL;
    fs->unregisterCallBack = NULL;
    return GTFS_ERROR_NOERROR;
}

// Only the first colon counts: "a:b:c" gives "b:c".
const GeChar *_gtGetFileNameFromDeviceName(const GeChar *path)
{
    const GeChar *colon = strchr(path, ':');
    return colon ? colon + 1 : path;
}

GeChar *_gtFSBuildFileName(GeChar *buffer, GeUInt32 bufferSize, const GeChar *deviceName,
                           const GeChar *fileName, GeChar separator)
{
    size_t deviceLength = strlen(deviceName);
    size_t fileLength = strlen(fileName);
    // bufferSize 0 is refused before bufferSize - 1 can wrap. For example, device "d:" with file
    // "x/y.bin" and separator '\\' gives "d:x\y.bin", which is 9 characters and needs a buffer of
    // at least 10.
    if (bufferSize == 0 || deviceLength + fileLength > bufferSize - 1)
        return NULL;
    memcpy(buffer, deviceName, deviceLength);
    for (size_t i = 0; i < fileLength; i++)
    {
        GeChar c = fileName[i];
        buffer[deviceLength + i] = (c == '/' || c == '\\') ? separator : c;
    }
    buffer[deviceLength + fileLength] = '\0';
    return buffer;
}

BOOL _gtFSFileExists(GtFileSystem *fs, const GeChar *path)
{
    // Existence is tested by a real read open through the manager. It therefore needs a free file
    // object, and it fails, with error reports, when none is free or the open fails.
    GtFile *file = _gtFSManagerFOpenOnFS(fs, path, GTFILE_ACCESS_OPEN_READ, NULL, NULL);
    if (!file)
        return FALSE;
    _gtFSManagerReleaseFile(file);
    return TRUE;
}

BOOL _gtFSIsEOF(GtFile *file)
{
    // A position of all ones counts as the end; otherwise the end is a position at or past length.
    if (file->position == ~(GeUInt64)0)
        return TRUE;
    return file->position >= file->length;
}

BOOL GtFileSystemSetCallBack(GtFileSystem *fs, GeInt32 which, GtFileSystemCallBack function)
{
    GEASSERT(fs);
    if (!fs)
        return FALSE;
    switch (which)
    {
    case GTFS_CALLBACK_REGISTER:
        fs->registerCallBack = function;
        return TRUE;
    case GTFS_CALLBACK_UNREGISTER:
        fs->unregisterCallBack = function;
        return TRUE;
    default:
        GEASSERT(FALSE);
        return FALSE;
    }
}

GtFileSystemCallBack GtFileSystemGetCallBack(GtFileSystem *fs, GeInt32 which)
{
    if (!fs)
        return NULL;
    switch (which)
    {
    case GTFS_CALLBACK_REGISTER:
        return fs->registerCallBack;
    case GTFS_CALLBACK_UNREGISTER:
        return fs->unregisterCallBack;
    default:
        return NULL;
    }
}

void _gtFileSystemTriggerCallBack(GtFileSystem *fs, GeInt32 which)
{
    GtFileSystemCallBack function = GtFileSystemGetCallBack(fs, which);
    if (function)
        function(fs->name);
}

GeInt32 GtFileSystemSetDeviceName(GtFileSystem *fs, const GeChar *deviceName)
{
    GEASSERT(deviceName);
    if (!deviceName)
        return GTFS_ERROR_DEVICENAMEINUSE;
    // A name held by fs itself is accepted again; one held by another registered file system is
    // refused.
    GtFileSystem *owner = _gtGetFileSystemFromDeviceName(deviceName);
    if (owner && owner != fs)
        return GTFS_ERROR_DEVICENAMEINUSE;

    size_t length = strlen(deviceName);
    GeChar *copy = (GeChar *)GeMalloc(length + 1, GTFSHINT);
    // An allocation failure also returns GTFS_ERROR_DEVICENAMEINUSE. The old name is freed only
    // after the new copy exists, so on failure it stays in place.
    if (!copy)
        return GTFS_ERROR_DEVICENAMEINUSE;
    memcpy(copy, deviceName, length + 1);
    if (fs->deviceName)
        GeFree(fs->deviceName);
    fs->deviceName = copy;
    return GTFS_ERROR_NOERROR;
}

const GeChar *GtFileSystemGetDeviceName(GtFileSystem *fs)
{
    return fs->deviceName;
}

GeInt32 GtFileSystemGetStatus(GtFileSystem *fs)
{
    return fs->status;
}

void GtFileSystemDefaultToAsync(GtFileSystem *fs, BOOL flag)
{
    fs->defaultToAsync = flag;
}

BOOL GtFileSystemIsDefaultedToAsync(GtFileSystem *fs)
{
    return fs->defaultToAsync;
}

void GtFileSystemSetOutstandingOpCallback(GtFile *file, GtFileOutstandingOpCallBack function,
                                          void *data)
{
    GEASSERT(file);
    if (!file)
        return;
    file->outstandingOpCallBack = function;
    file->callBackData = data;
}

void gtFSTriggerFileOutstandingOpCallback(GtFile *file)
{
    GeInt32 operation = file->outstandingOp;
    // The outstanding operation is cleared before the checks, so it is reset even when no callback
    // runs.
    file->outstandingOp = GTFILE_OPERATION_NONE;
    if (!file->asynchronous || operation == GTFILE_OPERATION_NONE || !file->outstandingOpCallBack)
        return;
    // For a set-position, the position is passed, cut to 32 bits; for any other operation, the
    // byte count of the last transfer is passed.
    GeUInt32 value = (operation == GTFILE_OPERATION_SETPOSITION) ? (GeUInt32)file->position
                                                                  : file->bytesTransferred;
    file->outstandingOpCallBack(file, value, file->status, operation, file->callBackData);
}
