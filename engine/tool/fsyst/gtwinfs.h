// gtwinfs.h - the Win32 file system: a GtFileSystem on the Win32 file API
// (CreateFileA, ReadFile, WriteFile, SetFilePointer), registered by name.
// Transfers are synchronous: an open that asks for overlapped access is
// served synchronously as well. Reads go through a buffer per file, so that
// the many small reads of a chunk file cost few system calls.
#ifndef GTWINFS_H
#define GTWINFS_H

#include "platform/win32.h"
#include "tool/fsyst/gtfsyst.h"

// A Win32 file object: the common part, the file's handle and its read
// buffer. The handle stands (bufferedBytes - bufferedNext) bytes ahead of the
// file's position while the buffer holds bytes not yet handed out.
struct GtWinFile
{
    GtFile file;
    HANDLE handle;
    GeUInt8 *readBuffer;      // made at the first read, freed at the close
    GeUInt32 bufferedBytes;   // bytes the buffer holds
    GeUInt32 bufferedNext;    // the next of them to hand out
};

struct GtWinFileSystem
{
    GtFileSystem fs;
    GeUInt32 sectorSize;   // bytes per sector of the device's drive, 0 if unknown
    GtWinFile *files;      // maxNbOpenFiles file objects
};

// A new, unregistered file system of maxNbOpenFiles file objects whose
// paths are prefixed with deviceName, or NULL (name in use, no memory).
GtFileSystem *GtWinFSystemInit(GeInt32 maxNbOpenFiles, const GeChar *deviceName,
                               const GeChar *fileSystemName);

GeUInt32 TkWinFSGetSectorSize(const GeChar *rootPath);

// The method table.
GtFile *TkWinFSGetFileObject(GtFileSystem *fs, GeUInt32 index);
void TkWinFSClose(GtFileSystem *fs);
GeInt32 TkWinFSystemFOpen(GtFileSystem *fs, GtFile *file, const GeChar *path, GeUInt32 flags);
BOOL TkWinFSystemFClose(GtFile *file);
GeUInt32 TkWinFSystemFRead(GtFile *file, void *buffer, GeUInt32 bytes);
GeUInt32 TkWinFSystemFWrite(GtFile *file, const void *buffer, GeUInt32 bytes);
GeUInt32 TkWinFSystemSetPosition(GtFile *file, GeInt32 offset, GeInt32 mode);
GeInt32 TkWinFSystemFSync(GtFile *file, BOOL block);
BOOL TkWinFSystemAbort(GtFile *file);
GeInt32 TkWinFSFileGetStatus(GtFile *file);
BOOL TkWinFSystemFileExists(GtFileSystem *fs, const GeChar *path);

#endif
