// gtfsmgr.cpp - the file-system manager: registration of file systems, the
// default file system, routing of paths by device name, and the hand-out of
// free file objects under the manager's lock.
#include "tool/fsyst/gtfsmgr.h"

#include <cstring>

#include "platform/win32.h"
#include "plcore/gememory.h"

// The manager record (the assertion texts call it "fsm") and its lock, which
// guards the taking and giving back of file objects.
static GtFSManager fsm;
// The lock exists only between GtFSManagerOpen and GtFSManagerClose. It makes the scan for a
// closed file object and that object's change to reserved one step, and it also covers the change
// back to closed.
static CRITICAL_SECTION fsmLock;

static GtFileSystem *RoutePath(const GeChar *path);
static BOOL DeviceNameEquals(const GeChar *deviceName, const GeChar *text, size_t length);
static void DestroyFileSystem(GtFileSystem *fs);

// A maxNbFS of 0 or less sets no limit on registrations; _gtFSManagerIsNewFSRegistrable reads it
// that way. A second open while opened returns FALSE and leaves the list, the default and the
// callback as they were.
BOOL GtFSManagerOpen(GeInt32 maxNbFS)
{
    GEASSERT((fsm.isOpened == FALSE));
    if (fsm.isOpened)
    {
        GEMESSAGE("The file system manager is already opened");
        return FALSE;
    }
    fsm.fsList = NULL;
    fsm.maxNbFS = maxNbFS;
    fsm.curNbFS = 0;
    fsm.lastError = 0;
    fsm.errorCallBack = NULL;
    fsm.defaultFS = NULL;
    InitializeCriticalSection(&fsmLock);
    fsm.isOpened = TRUE;
    return TRUE;
}

// Each registered file system is destroyed, newest first, because the list is kept newest first.
// Each one gets its unregister callback and its close method. The error callback stays installed.
void GtFSManagerClose(void)
{
    if (!fsm.isOpened)
        return;
    while (fsm.fsList)
    {
        GtFileSystem *fs = fsm.fsList;
        // The entry is unlinked before it is destroyed, because DestroyFileSystem frees it and its
        // next field cannot be read afterwards.
        fsm.fsList = fs->next;
        DestroyFileSystem(fs);
    }
    DeleteCriticalSection(&fsmLock);
    fsm.curNbFS = 0;
    fsm.defaultFS = NULL;
    fsm.isOpened = FALSE;
}

// Only type GTFSM_CALLBACK_ERROR (1) is accepted. Passing NULL as function removes the callback,
// since _gtFSManagerReportError tests for NULL.
BOOL GtFSManagerSetCallBack(GeInt32 type, GtFSManagerErrorCallBack function)
{
    if (type != GTFSM_CALLBACK_ERROR)
    {
        GEASSERT(FALSE);
        return FALSE;
    }
    fsm.errorCallBack = function;
    return TRUE;
}

BOOL GtFSManagerRegister(GtFileSystem *fs)
{
    GEASSERT(fs != NULL);
    GEASSERT(fsm.isOpened == TRUE);
    if (!fs || !fsm.isOpened)
        return FALSE;
    // strnlen is bounded by the field, so a name without a terminator inside its 5 bytes is not
    // read past it. For example, "unc" (3) is accepted and "abcde" (5) is refused.
    GEASSERT(strnlen(fs->name, GTFS_MAX_NAME_LENGTH) < GTFS_MAX_NAME_LENGTH);
    if (strnlen(fs->name, GTFS_MAX_NAME_LENGTH) >= GTFS_MAX_NAME_LENGTH)
        return FALSE;
    if (!_gtFSManagerIsNewFSRegistrable() || _gtFSManagerIsFSNameInUse(fs->name))
        return FALSE;

    // The register callback runs before the link is made, so a lookup made from inside the
    // callback does not find this file system yet.
    _gtFileSystemTriggerCallBack(fs, GTFS_CALLBACK_REGISTER);
    fs->next = fsm.fsList;
    fsm.fsList = fs;
    fsm.curNbFS++;
    return TRUE;
}

// Ownership passes here: on success the registered object is freed, so the caller must not use fs
// afterwards.
BOOL GtFSManagerUnregister(GtFileSystem *fs)
{
    GEASSERT(fs != NULL);
    if (!fs)
        return FALSE;
    if (fsm.defaultFS == fs)
        fsm.defaultFS = NULL;

    GtFileSystem **link = &fsm.fsList;
    // The entry is found by name with strcmp. Walking the address of each link lets the head and
    // an inner entry be unlinked by the same assignment.
    while (*link && strcmp((*link)->name, fs->name) != 0)
        link = &(*link)->next;
    if (!*link)
    {
        _gtFSManagerReportError(GTFSM_ERROR_FSNOTFOUND);
        return FALSE;
    }
    GtFileSystem *found = *link;
    *link = found->next;
    fsm.curNbFS--;
    DestroyFileSystem(found);
    return TRUE;
}

// The match is exact and case-sensitive, unlike the matching of device names. A NULL name or no
// match reports GTFSM_ERROR_FSNOTFOUND and returns NULL.
GtFileSystem *GtFSManagerGetFileSystemFromName(const GeChar *name)
{
    if (name)
    {
        for (GtFileSystem *fs = fsm.fsList; fs; fs = fs->next)
            if (strcmp(fs->name, name) == 0)
                return fs;
    }
    _gtFSManagerReportError(GTFSM_ERROR_FSNOTFOUND);
    return NULL;
}

GtFileSystem *GtFSManagerGetFileSystemFromFileName(const GeChar *path)
{
    return RoutePath(path);
}

void GtFSManagerSetDefaultFileSystem(GtFileSystem *fs)
{
    fsm.defaultFS = fs;
}

GtFileSystem *GtFSManagerGetDefaultFileSystem(void)
{
    return fsm.defaultFS;
}

// The whole path, device prefix included, is passed on; the Win32 fOpen strips the prefix itself
// through _gtGetFileNameFromDeviceName.
GtFile *GtFSManagerFOpen(const GeChar *path, GeUInt32 flags,
                         GtFileOutstandingOpCallBack callBack, void *data)
{
    GtFileSystem *fs = RoutePath(path);
    if (!fs)
        return NULL;
    return _gtFSManagerFOpenOnFS(fs, path, flags, callBack, data);
}

GtFile *_gtFSManagerFOpenOnFS(GtFileSystem *fs, const GeChar *path, GeUInt32 flags,
                              GtFileOutstandingOpCallBack callBack, void *data)
{
    if (!fs)
    {
        _gtFSManagerReportError(GTFSM_ERROR_NOFILESYSTEM);
        return NULL;
    }
    GEASSERT(fsm.isOpened == TRUE);
    if (!fsm.isOpened || !path)
        return NULL;

    GtFile *file = NULL;
    EnterCriticalSection(&fsmLock);
    // Slots are scanned from index 0, so the lowest-numbered closed object is taken. NULL slots
    // are skipped. Once an object is reserved, no other scan can take it, which is why fOpen can
    // run outside the lock.
    for (GeInt32 i = 0; i < fs->maxNbOpenFiles; i++)
    {
        GtFile *candidate = fs->getFileObject(fs, (GeUInt32)i);
        if (candidate && candidate->status == GTFILE_STATUS_CLOSED)
        {
            candidate->status = GTFILE_STATUS_RESERVED;
            file = candidate;
            break;
        }
    }
    LeaveCriticalSection(&fsmLock);
    if (!file)
    {
        // Here lastError gets the manager's own code, 8, and not a system error code.
        fsm.lastError = GTFSM_ERROR_NOFREEFILEOBJECT;
        _gtFSManagerReportError(GTFSM_ERROR_NOFREEFILEOBJECT);
        return NULL;
    }

    // The open is recorded as outstanding when the caller asks for asynchronous access, or when
    // the object is still marked asynchronous from its last use.
    if ((flags & GTFILE_ACCESS_OPEN_ASYNC) || file->asynchronous)
    {
        file->outstandingOp = GTFILE_OPERATION_OPEN;
        file->outstandingOpCallBack = callBack;
        file->callBackData = data;
    }
    // defaultToAsync adds the async flag to the flags passed to fOpen even when the caller did not
    // ask for it.
    if (fs->defaultToAsync)
    {
        flags |= GTFILE_ACCESS_OPEN_ASYNC;
        file->outstandingOp = GTFILE_OPERATION_OPEN;
        file->outstandingOpCallBack = callBack;
        file->callBackData = data;
    }

    // Success is GTFS_ERROR_NOERROR, which is 1, not 0.
    if (fs->fOpen(fs, file, path, flags) == GTFS_ERROR_NOERROR)
        return file;

    // A failed open gives the reserved object back by marking it closed under the lock. Any status
    // that fOpen set is overwritten.
    EnterCriticalSection(&fsmLock);
    file->status = GTFILE_STATUS_CLOSED;
    LeaveCriticalSection(&fsmLock);
    return NULL;
}

BOOL _gtFSManagerReleaseFile(GtFile *file)
{
    EnterCriticalSection(&fsmLock);
    // The file system's close and the return to closed happen together under the lock. The status
    // becomes closed whatever fClose returns.
    BOOL closed = file->fileSystem->fClose(file);
    file->status = GTFILE_STATUS_CLOSED;
    LeaveCriticalSection(&fsmLock);
    return closed;
}

GeInt32 GtFSManagerSyncAllFilesOnFileSystem(GtFileSystem *fs)
{
    GEASSERT(fs != NULL);
    if (!fs)
        return 0;
    // Every object that is not closed is synced, reserved ones included. Nothing here takes the
    // lock, and fSync results are ignored.
    for (GeInt32 i = 0; i < fs->maxNbOpenFiles; i++)
    {
        GtFile *file = fs->getFileObject(fs, (GeUInt32)i);
        if (file && file->status != GTFILE_STATUS_CLOSED)
            fs->fSync(file, FALSE);
    }
    // This is the number of slots, not the number of files synced.
    return fs->maxNbOpenFiles;
}

void GtFSManagerSyncAllFiles(void)
{
    for (GtFileSystem *fs = fsm.fsList; fs; fs = fs->next)
        GtFSManagerSyncAllFilesOnFileSystem(fs);
}

GtFSManager *_gtGetFSManager(void)
{
    return &fsm;
}

// A name in use is also reported through the error callback, so a mere check can raise
// GTFSM_ERROR_FSNAMEINUSE.
BOOL _gtFSManagerIsFSNameInUse(const GeChar *name)
{
    if (!name)
        return FALSE;
    for (GtFileSystem *fs = fsm.fsList; fs; fs = fs->next)
    {
        if (strcmp(fs->name, name) == 0)
        {
            _gtFSManagerReportError(GTFSM_ERROR_FSNAMEINUSE);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL _gtFSManagerIsNewFSRegistrable(void)
{
    // For example, with maxNbFS 2: when curNbFS is 1, 2 <= 2 allows the new one; when curNbFS is
    // 2, 3 > 2 refuses it and reports GTFSM_ERROR_MAXFSREACHED. With -1, as in the header's
    // set-up, any count is allowed.
    if (fsm.maxNbFS <= 0 || fsm.curNbFS + 1 <= fsm.maxNbFS)
        return TRUE;
    _gtFSManagerReportError(GTFSM_ERROR_MAXFSREACHED);
    return FALSE;
}

GtFileSystem *_gtGetFileSystemFromDeviceName(const GeChar *deviceName)
{
    if (!deviceName)
        return NULL;
    // The whole of deviceName is compared, ignoring ASCII case, so "UNC:" finds "unc:". The first
    // match in newest-first order wins, and a miss reports nothing.
    for (GtFileSystem *fs = fsm.fsList; fs; fs = fs->next)
        if (DeviceNameEquals(fs->deviceName, deviceName, strlen(deviceName)))
            return fs;
    return NULL;
}

void _gtFSManagerReportError(GeInt32 code)
{
    if (fsm.errorCallBack)
        fsm.errorCallBack(code);
}

// The file system for path: the first whose device name equals a prefix of
// the path up to and including one of its colons (compared in place, so a
// prefix of any length is safe), else the default one.
static GtFileSystem *RoutePath(const GeChar *path)
{
    GEASSERT(fsm.isOpened == TRUE);
    if (!fsm.isOpened)
        GEMESSAGE("The file system manager hasn't been initialised.");
    GEASSERT(fsm.curNbFS > 0);
    if (fsm.curNbFS <= 0)
    {
        GEMESSAGE("There are no file system registered.");
        _gtFSManagerReportError(GTFSM_ERROR_FSNOTFOUND);
        return NULL;
    }
    if (path)
    {
        // Each colon is tried in turn, with the prefix up to and including it. For
        // "data:lvl:a.bin", "data:" is tried, then "data:lvl:". An empty device name never
        // matches: the length is at least 1, so its terminator fails the first comparison.
        for (size_t i = 0; path[i]; i++)
        {
            if (path[i] != ':')
                continue;
            for (GtFileSystem *fs = fsm.fsList; fs; fs = fs->next)
                if (DeviceNameEquals(fs->deviceName, path, i + 1))
                    return fs;
        }
    }
    // When the path is NULL or no prefix matches, the default is used, and a NULL default is
    // reported as GTFSM_ERROR_FSNOTFOUND.
    if (!fsm.defaultFS)
        _gtFSManagerReportError(GTFSM_ERROR_FSNOTFOUND);
    return fsm.defaultFS;
}

// TRUE when deviceName is exactly the length characters of text, ignoring
// the case of ASCII letters.
static BOOL DeviceNameEquals(const GeChar *deviceName, const GeChar *text, size_t length)
{
    if (!deviceName)
        return FALSE;
    // The loop stops at deviceName's terminator, so deviceName is not read past its end, and text
    // is read only up to length. For example, "unc:" against "UNC:foo" with length 4 is TRUE; with
    // length 3, deviceName[3] is ':', so it is FALSE.
    for (size_t i = 0; i < length; i++)
    {
        GeChar a = deviceName[i];
        GeChar b = text[i];
        if (!a)
            return FALSE;
        if (a >= 'A' && a <= 'Z')
            a = (GeChar)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = (GeChar)(b - 'A' + 'a');
        if (a != b)
            return FALSE;
    }
    return deviceName[length] == '\0';
}

// Tells the unregister callback, then releases the file system's file
// objects, its device name and the file system itself.
static void DestroyFileSystem(GtFileSystem *fs)
{
    // The callback runs first, while fs and its name, which lives inside fs, are still allocated.
    // The close method then releases the file objects, and the device name and fs are freed last.
    _gtFileSystemTriggerCallBack(fs, GTFS_CALLBACK_UNREGISTER);
    if (fs->close)
        fs->close(fs);
    if (fs->deviceName)
        GeFree(fs->deviceName);
    GeFree(fs);
}
