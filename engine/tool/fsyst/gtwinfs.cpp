// gtwinfs.cpp - the Win32 file system: file objects over Win32 file handles,
// opened with CreateFileA and read, written and positioned synchronously.
// Reads are buffered: small reads are served from a block read ahead, moves
// within that block only move in it, and a write or any other move first
// puts the handle back at the file's position, so that the file reads and
// writes exactly as it would unbuffered.
#include "tool/fsyst/gtwinfs.h"

#include <cstring>

#include "plcore/gememory.h"
#include "tool/fsyst/gtfsmgr.h"

// Built file names hold at most 255 characters.
#define WINFSNAMEBUFFERSIZE 256
// Bytes read ahead per file; reads this large or larger bypass the buffer.
#define WINFSREADBUFFERSIZE 32768u

static GtWinFile *WinFile(GtFile *file);
static BOOL DropReadBuffer(GtWinFile *winFile);
static void FreeReadBuffer(GtWinFile *winFile);
static GeUInt32 TakeBuffered(GtWinFile *winFile, GeUInt8 *out, GeUInt32 bytes);
static GeUInt32 ReadHandle(GtWinFile *winFile, void *buffer, GeUInt32 bytes);

GtFileSystem *GtWinFSystemInit(GeInt32 maxNbOpenFiles, const GeChar *deviceName,
                               const GeChar *fileSystemName)
{
    GEASSERT(deviceName != NULL);
    GEASSERT(maxNbOpenFiles > 0);
    if (!deviceName || !fileSystemName || maxNbOpenFiles <= 0)
        return NULL;
    if (_gtFSManagerIsFSNameInUse(fileSystemName))
        return NULL;

    GtWinFileSystem *winFS = (GtWinFileSystem *)GeMalloc(sizeof(GtWinFileSystem), GTFSHINT);
    if (!winFS)
        return NULL;
    memset(winFS, 0, sizeof(*winFS));
    winFS->files = (GtWinFile *)GeCalloc((size_t)maxNbOpenFiles, sizeof(GtWinFile), GTFSHINT);
    if (!winFS->files)
    {
        GeFree(winFS);
        return NULL;
    }

    GtFileSystem *fs = &winFS->fs;
    fs->getFileObject = TkWinFSGetFileObject;
    fs->close = TkWinFSClose;
    fs->fOpen = TkWinFSystemFOpen;
    fs->fClose = TkWinFSystemFClose;
    fs->fRead = TkWinFSystemFRead;
    fs->fWrite = TkWinFSystemFWrite;
    fs->setPosition = TkWinFSystemSetPosition;
    fs->fSync = TkWinFSystemFSync;
    fs->abort = TkWinFSystemAbort;
    fs->isEOF = _gtFSIsEOF;
    fs->fileGetStatus = TkWinFSFileGetStatus;
    fs->fileExists = TkWinFSystemFileExists;
    for (GeInt32 i = 0; i < maxNbOpenFiles; i++)
    {
        winFS->files[i].file.fileSystem = fs;
        winFS->files[i].handle = INVALID_HANDLE_VALUE;
    }

    if (_gtFSInit(fs, maxNbOpenFiles, fileSystemName, deviceName) != GTFS_ERROR_NOERROR)
    {
        if (fs->deviceName)
            GeFree(fs->deviceName);
        GeFree(winFS->files);
        GeFree(winFS);
        return NULL;
    }

    GeChar root[WINFSNAMEBUFFERSIZE];
    winFS->sectorSize = _gtFSBuildFileName(root, sizeof(root), deviceName, "\\", '\\')
                            ? TkWinFSGetSectorSize(root)
                            : 0;
    return fs;
}

GeUInt32 TkWinFSGetSectorSize(const GeChar *rootPath)
{
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    if (!GetDiskFreeSpaceA(rootPath, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters))
        return 0;
    return bytesPerSector;
}

GtFile *TkWinFSGetFileObject(GtFileSystem *fs, GeUInt32 index)
{
    if (index >= (GeUInt32)fs->maxNbOpenFiles)
        return NULL;
    return &((GtWinFileSystem *)fs)->files[index].file;
}

void TkWinFSClose(GtFileSystem *fs)
{
    GtWinFileSystem *winFS = (GtWinFileSystem *)fs;
    if (!winFS->files)
        return;
    // Files still open when their file system goes away are closed with it.
    for (GeInt32 i = 0; i < fs->maxNbOpenFiles; i++)
    {
        if (winFS->files[i].handle != INVALID_HANDLE_VALUE)
            CloseHandle(winFS->files[i].handle);
        FreeReadBuffer(&winFS->files[i]);
    }
    GeFree(winFS->files);
    winFS->files = NULL;
}

GeInt32 TkWinFSystemFOpen(GtFileSystem *fs, GtFile *file, const GeChar *path, GeUInt32 flags)
{
    GeChar name[WINFSNAMEBUFFERSIZE];
    if (!_gtFSBuildFileName(name, sizeof(name), fs->deviceName,
                            _gtGetFileNameFromDeviceName(path), '\\'))
        return GTFS_ERROR_NAMETOOLONG;

    // Every transfer is synchronous, also for an open that asked for
    // overlapped access: no operation is ever left outstanding.
    file->asynchronous = FALSE;
    file->outstandingOp = GTFILE_OPERATION_NONE;

    DWORD access = 0, share = 0, creation, attributes = 0;
    if (flags & GTFILE_ACCESS_OPEN_WRITE)
    {
        access |= GENERIC_WRITE;
        share |= FILE_SHARE_WRITE;
        if (flags & GTFILE_ACCESS_OPEN_APPEND)
            creation = OPEN_ALWAYS;
        else
        {
            GEASSERT((flags & GTFILE_ACCESS_OPEN_CREATE));
            creation = CREATE_ALWAYS;
        }
        attributes |= FILE_ATTRIBUTE_NORMAL;
    }
    else
    {
        creation = OPEN_EXISTING;
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (flags & GTFILE_ACCESS_OPEN_READ)
    {
        access |= GENERIC_READ;
        share |= FILE_SHARE_READ;
    }

    HANDLE handle = CreateFileA(name, access, share, NULL, creation, attributes, NULL);
    if (handle == INVALID_HANDLE_VALUE)
    {
        _gtGetFSManager()->lastError = GetLastError();
        return GTFS_ERROR_FILEOPENFAILED;
    }

    GtWinFile *winFile = WinFile(file);
    winFile->handle = handle;
    winFile->bufferedBytes = winFile->bufferedNext = 0;
    file->status = GTFILE_STATUS_READY;
    file->position = 0;
    DWORD sizeHigh = 0;
    DWORD sizeLow = GetFileSize(handle, &sizeHigh);
    file->length = ((GeUInt64)sizeHigh << 32) | sizeLow;
    if (flags & GTFILE_ACCESS_OPEN_APPEND)
    {
        DWORD end = SetFilePointer(handle, 0, NULL, FILE_END);
        if (end != INVALID_SET_FILE_POINTER)
            file->position = end;
    }
    _gtGetFSManager()->lastError = GetLastError();
    return GTFS_ERROR_NOERROR;
}

BOOL TkWinFSystemFClose(GtFile *file)
{
    GtWinFile *winFile = WinFile(file);
    file->status = GTFILE_STATUS_CLOSED;
    FreeReadBuffer(winFile);
    if (winFile->handle == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL closed = CloseHandle(winFile->handle);
    winFile->handle = INVALID_HANDLE_VALUE;
    return closed;
}

GeUInt32 TkWinFSystemFRead(GtFile *file, void *buffer, GeUInt32 bytes)
{
    if (file->status != GTFILE_STATUS_READY)
    {
        GEASSERT(FALSE);
        return 0;
    }
    GtWinFile *winFile = WinFile(file);
    GeUInt8 *out = (GeUInt8 *)buffer;
    GeUInt32 done = TakeBuffered(winFile, out, bytes);
    if (done < bytes)
    {
        // The buffer is empty, so the handle stands at the file's position.
        GeUInt32 rest = bytes - done;
        if (!winFile->readBuffer && rest < WINFSREADBUFFERSIZE)
            winFile->readBuffer = (GeUInt8 *)GeMalloc(WINFSREADBUFFERSIZE, GTFSHINT);
        if (rest >= WINFSREADBUFFERSIZE || !winFile->readBuffer)
            done += ReadHandle(winFile, out + done, rest);
        else
        {
            winFile->bufferedNext = 0;
            winFile->bufferedBytes = ReadHandle(winFile, winFile->readBuffer, WINFSREADBUFFERSIZE);
            done += TakeBuffered(winFile, out + done, rest);
        }
    }
    file->position += done;
    return done;
}

GeUInt32 TkWinFSystemFWrite(GtFile *file, const void *buffer, GeUInt32 bytes)
{
    if (file->status != GTFILE_STATUS_READY)
    {
        GEASSERT(FALSE);
        return 0;
    }
    if (!DropReadBuffer(WinFile(file)))
        return 0;
    DWORD count = 0;
    file->status = GTFILE_STATUS_BUSY;
    if (WriteFile(WinFile(file)->handle, buffer, bytes, &count, NULL))
    {
        file->status = GTFILE_STATUS_READY;
        file->position += count;
        // The file grows as it is written, so that the end test stays true
        // to what a later read would find.
        if (file->position > file->length)
            file->length = file->position;
    }
    else
        file->status = GTFILE_STATUS_ERROR;
    _gtGetFSManager()->lastError = GetLastError();
    return count;
}

GeUInt32 TkWinFSystemSetPosition(GtFile *file, GeInt32 offset, GeInt32 mode)
{
    GtWinFile *winFile = WinFile(file);
    // A move within the bytes read ahead stays in the buffer.
    if (mode == GTFILE_SEEK_CURRENT && winFile->bufferedBytes)
    {
        GeInt64 next = (GeInt64)winFile->bufferedNext + offset;
        if (next >= 0 && next <= (GeInt64)winFile->bufferedBytes)
        {
            winFile->bufferedNext = (GeUInt32)next;
            file->position = (GeUInt64)((GeInt64)file->position + offset);
            return (GeUInt32)file->position;
        }
    }
    if (!DropReadBuffer(winFile))
        return INVALID_SET_FILE_POINTER;
    DWORD method = (mode == GTFILE_SEEK_BEGIN)     ? FILE_BEGIN
                   : (mode == GTFILE_SEEK_CURRENT) ? FILE_CURRENT
                                                   : FILE_END;
    DWORD position = SetFilePointer(winFile->handle, offset, NULL, method);
    // A failed move leaves the file where it was.
    if (position != INVALID_SET_FILE_POINTER)
        file->position = position;
    return position;
}

GeInt32 TkWinFSystemFSync(GtFile *file, BOOL /*block*/)
{
    // Transfers complete before they return: nothing is ever pending.
    return file->status;
}

BOOL TkWinFSystemAbort(GtFile *file)
{
    GtWinFile *winFile = WinFile(file);
    FreeReadBuffer(winFile);
    if (winFile->handle != INVALID_HANDLE_VALUE)
    {
        CloseHandle(winFile->handle);
        winFile->handle = INVALID_HANDLE_VALUE;
    }
    file->status = GTFILE_STATUS_CLOSED;
    return TRUE;
}

GeInt32 TkWinFSFileGetStatus(GtFile *file)
{
    if (file->status == GTFILE_STATUS_CLOSED)
        return GTFILE_STATUS_CLOSED;
    return TkWinFSystemFSync(file, FALSE);
}

BOOL TkWinFSystemFileExists(GtFileSystem *fs, const GeChar *path)
{
    GeChar name[WINFSNAMEBUFFERSIZE];
    if (!_gtFSBuildFileName(name, sizeof(name), fs->deviceName,
                            _gtGetFileNameFromDeviceName(path), '\\'))
        return FALSE;
    return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

static GtWinFile *WinFile(GtFile *file)
{
    return (GtWinFile *)file;
}

// Puts the handle back at the file's position and empties the buffer; FALSE
// when the handle cannot be moved back.
static BOOL DropReadBuffer(GtWinFile *winFile)
{
    GeUInt32 ahead = winFile->bufferedBytes - winFile->bufferedNext;
    winFile->bufferedBytes = winFile->bufferedNext = 0;
    if (!ahead)
        return TRUE;
    // With the high word, so that the move also works past 4 GB.
    LONG high = -1;
    SetLastError(NO_ERROR);
    if (SetFilePointer(winFile->handle, -(LONG)ahead, &high, FILE_CURRENT) ==
            INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
    {
        winFile->file.status = GTFILE_STATUS_ERROR;
        return FALSE;
    }
    return TRUE;
}

static void FreeReadBuffer(GtWinFile *winFile)
{
    if (winFile->readBuffer)
        GeFree(winFile->readBuffer);
    winFile->readBuffer = NULL;
    winFile->bufferedBytes = winFile->bufferedNext = 0;
}

// Copies up to bytes of what the buffer holds; the count copied.
static GeUInt32 TakeBuffered(GtWinFile *winFile, GeUInt8 *out, GeUInt32 bytes)
{
    GeUInt32 held = winFile->bufferedBytes - winFile->bufferedNext;
    GeUInt32 take = (bytes < held) ? bytes : held;
    if (take)
        memcpy(out, winFile->readBuffer + winFile->bufferedNext, take);
    winFile->bufferedNext += take;
    return take;
}

// Reads from the handle; the file's position is the caller's to move.
static GeUInt32 ReadHandle(GtWinFile *winFile, void *buffer, GeUInt32 bytes)
{
    DWORD count = 0;
    winFile->file.status = GTFILE_STATUS_BUSY;
    if (ReadFile(winFile->handle, buffer, bytes, &count, NULL))
        winFile->file.status = GTFILE_STATUS_READY;
    else
        winFile->file.status = GTFILE_STATUS_ERROR;
    _gtGetFSManager()->lastError = GetLastError();
    return count;
}
