// gtfsyst.h - the file-system toolkit's shared types: a file system
// (GtFileSystem) owns a fixed number of file objects (GtFile) and a table of
// file methods; this header also declares the functions common to every file
// system (initialisation, device name, status, registration callbacks).
// The manager that routes paths to file systems is gtfsmgr.h; the engine file
// functions are gefile.h; the Win32 file system is gtwinfs.h.
#ifndef GTFSYST_H
#define GTFSYST_H

#include "plcore/getypes.h"

// Memory hint of the toolkit's allocations (file systems, their file objects
// and device names; geMEMHINTENGINE of plcore/gememory.h).
#define GTFSHINT (geMEMHINTENGINE | 0x1BE)

// The longest file-system name is 4 characters and a terminating zero.
#define GTFS_MAX_NAME_LENGTH 5

// Access flags of an open.
#define GTFILE_ACCESS_OPEN_READ 0x01
#define GTFILE_ACCESS_OPEN_WRITE 0x02
#define GTFILE_ACCESS_OPEN_CREATE 0x04  // create or truncate
#define GTFILE_ACCESS_OPEN_APPEND 0x08  // open or create, positioned at the end
#define GTFILE_ACCESS_OPEN_ASYNC 0x10   // overlapped

// Status of a file object.
enum GtFileStatus
{
    GTFILE_STATUS_CLOSED = 1,   // free
    GTFILE_STATUS_READY = 2,
    GTFILE_STATUS_BUSY = 3,     // an asynchronous operation is under way
    GTFILE_STATUS_ERROR = 4,
    GTFILE_STATUS_RESERVED = 5  // handed out, being opened
};

// Operation outstanding on an asynchronous file.
enum GtFileOperation
{
    GTFILE_OPERATION_NONE = 1,
    GTFILE_OPERATION_OPEN = 2,
    GTFILE_OPERATION_SETPOSITION = 4,
    GTFILE_OPERATION_READ = 5
};

// Set-position modes.
enum GtFileSeekMode
{
    GTFILE_SEEK_BEGIN = 1,
    GTFILE_SEEK_CURRENT = 2,
    GTFILE_SEEK_END = 3
};

// Results of a file system's open and of its initialisation.
enum GtFileSystemError
{
    GTFS_ERROR_NOERROR = 1,
    GTFS_ERROR_MAXFSREACHED = 2,     // the manager takes no further file system
    GTFS_ERROR_FILEOPENFAILED = 3,
    GTFS_ERROR_NAMETOOLONG = 5,      // a built file name or a file-system name
    GTFS_ERROR_FSNAMEINUSE = 6,
    GTFS_ERROR_DEVICENAMEINUSE = 7
};

// Which registration callback of a file system.
enum GtFileSystemCallBackType
{
    GTFS_CALLBACK_REGISTER = 1,
    GTFS_CALLBACK_UNREGISTER = 2
};

struct GtFile;
struct GtFileSystem;

typedef void (*GtFileOutstandingOpCallBack)(GtFile *file, GeUInt32 value, GeInt32 status,
                                            GeInt32 operation, void *data);
typedef void (*GtFileSystemCallBack)(const GeChar *fileSystemName);

// The part of a file object common to all file systems; a file system
// appends its own fields.
struct GtFile
{
    GeUInt64 length;                // the file's size at open
    GeUInt64 position;
    BOOL asynchronous;
    GeInt32 status;                 // GtFileStatus
    GeInt32 outstandingOp;          // GtFileOperation
    GeUInt32 bytesTransferred;      // count of the last completed asynchronous operation
    GtFileOutstandingOpCallBack outstandingOpCallBack;
    void *callBackData;
    GtFileSystem *fileSystem;
};

// A registered file system: list link, file objects, method table and name.
struct GtFileSystem
{
    GtFileSystem *next;
    GeInt32 maxNbOpenFiles;
    GeInt32 status;                 // 2 once initialised
    GeChar *deviceName;             // heap copy, colon included, may be empty
    BOOL defaultToAsync;

    GtFile *(*getFileObject)(GtFileSystem *fs, GeUInt32 index);
    void (*close)(GtFileSystem *fs);
    GtFileSystemCallBack registerCallBack;
    GtFileSystemCallBack unregisterCallBack;

    GeInt32 (*fOpen)(GtFileSystem *fs, GtFile *file, const GeChar *path, GeUInt32 flags);
    BOOL (*fClose)(GtFile *file);
    GeUInt32 (*fRead)(GtFile *file, void *buffer, GeUInt32 bytes);
    GeUInt32 (*fWrite)(GtFile *file, const void *buffer, GeUInt32 bytes);
    // The new position, or 0xFFFFFFFF when it cannot be set.
    GeUInt32 (*setPosition)(GtFile *file, GeInt32 offset, GeInt32 mode);
    GeInt32 (*fSync)(GtFile *file, BOOL block);
    BOOL (*abort)(GtFile *file);
    BOOL (*isEOF)(GtFile *file);
    GeInt32 (*fileGetStatus)(GtFile *file);
    BOOL (*fileExists)(GtFileSystem *fs, const GeChar *path);

    GeChar name[GTFS_MAX_NAME_LENGTH];
};

// Generic initialisation of a file system that its creator has allocated
// and given a method table; a GtFileSystemError. Does not register it.
GeInt32 _gtFSInit(GtFileSystem *fs, GeInt32 maxNbOpenFiles, const GeChar *name,
                  const GeChar *deviceName);

// The text after the first colon of path, or path itself when it has none.
const GeChar *_gtGetFileNameFromDeviceName(const GeChar *path);
// deviceName then fileName into buffer, every "/" and "\" of fileName
// replaced by separator; NULL when the two do not fit in bufferSize - 1.
GeChar *_gtFSBuildFileName(GeChar *buffer, GeUInt32 bufferSize, const GeChar *deviceName,
                           const GeChar *fileName, GeChar separator);
BOOL _gtFSFileExists(GtFileSystem *fs, const GeChar *path);
BOOL _gtFSIsEOF(GtFile *file);

BOOL GtFileSystemSetCallBack(GtFileSystem *fs, GeInt32 which, GtFileSystemCallBack function);
GtFileSystemCallBack GtFileSystemGetCallBack(GtFileSystem *fs, GeInt32 which);
void _gtFileSystemTriggerCallBack(GtFileSystem *fs, GeInt32 which);

GeInt32 GtFileSystemSetDeviceName(GtFileSystem *fs, const GeChar *deviceName);
const GeChar *GtFileSystemGetDeviceName(GtFileSystem *fs);
GeInt32 GtFileSystemGetStatus(GtFileSystem *fs);
void GtFileSystemDefaultToAsync(GtFileSystem *fs, BOOL flag);
BOOL GtFileSystemIsDefaultedToAsync(GtFileSystem *fs);
void GtFileSystemSetOutstandingOpCallback(GtFile *file, GtFileOutstandingOpCallBack function,
                                          void *data);
void gtFSTriggerFileOutstandingOpCallback(GtFile *file);

#endif
