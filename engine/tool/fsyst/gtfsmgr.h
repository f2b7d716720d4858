// gtfsmgr.h - the file-system manager: the list of registered file systems,
// the default one, routing of a path to a file system by the device name that
// prefixes it ("name:"), and the hand-out of free file objects under one lock.
//
// Setting up, as the game does at start-up and shut-down:
//
//   GtFSManagerOpen(-1);
//   GtFileSystem *fs = GtWinFSystemInit(20, "", "unc");
//   GtFSManagerRegister(fs);
//   GtFSManagerSetDefaultFileSystem(fs);
//   ...
//   GtFSManagerUnregister(fs);
#ifndef GTFSMGR_H
#define GTFSMGR_H

#include "tool/fsyst/gtfsyst.h"

// Codes passed to the manager's error callback.
enum GtFSManagerError
{
    GTFSM_ERROR_NOFILESYSTEM = 4,      // no file system was given
    GTFSM_ERROR_MAXFSREACHED = 5,
    GTFSM_ERROR_FSNOTFOUND = 6,        // by name, by device or as default
    GTFSM_ERROR_FSNAMEINUSE = 7,
    GTFSM_ERROR_NOFREEFILEOBJECT = 8
};

// Callback types of GtFSManagerSetCallBack.
#define GTFSM_CALLBACK_ERROR 1

typedef void (*GtFSManagerErrorCallBack)(GeInt32 code);

struct GtFSManager
{
    GtFileSystem *fsList;           // newest first
    GeInt32 maxNbFS;                // 0 or less: no limit
    GeInt32 curNbFS;
    BOOL isOpened;
    GeUInt32 lastError;             // the system's last error, or 8: no free file object
    GtFSManagerErrorCallBack errorCallBack;
    GtFileSystem *defaultFS;
};

BOOL GtFSManagerOpen(GeInt32 maxNbFS);
void GtFSManagerClose(void);
BOOL GtFSManagerSetCallBack(GeInt32 type, GtFSManagerErrorCallBack function);
BOOL GtFSManagerRegister(GtFileSystem *fs);
BOOL GtFSManagerUnregister(GtFileSystem *fs);
GtFileSystem *GtFSManagerGetFileSystemFromName(const GeChar *name);
GtFileSystem *GtFSManagerGetFileSystemFromFileName(const GeChar *path);
void GtFSManagerSetDefaultFileSystem(GtFileSystem *fs);
GtFileSystem *GtFSManagerGetDefaultFileSystem(void);
GtFile *GtFSManagerFOpen(const GeChar *path, GeUInt32 flags,
                         GtFileOutstandingOpCallBack callBack, void *data);
GeInt32 GtFSManagerSyncAllFilesOnFileSystem(GtFileSystem *fs);
void GtFSManagerSyncAllFiles(void);

GtFSManager *_gtGetFSManager(void);
BOOL _gtFSManagerIsFSNameInUse(const GeChar *name);
BOOL _gtFSManagerIsNewFSRegistrable(void);
GtFileSystem *_gtGetFileSystemFromDeviceName(const GeChar *deviceName);
GtFile *_gtFSManagerFOpenOnFS(GtFileSystem *fs, const GeChar *path, GeUInt32 flags,
                              GtFileOutstandingOpCallBack callBack, void *data);

// Used by the engine file functions: closes a file object and gives it back
// under the manager's lock; TRUE when the file system closed it cleanly.
BOOL _gtFSManagerReleaseFile(GtFile *file);
// Calls the error callback, if one is installed.
void _gtFSManagerReportError(GeInt32 code);

#endif
