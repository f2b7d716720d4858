// errors.cpp - the calling thread's last error and the mapping of host
// errors onto the platform's codes.
#include <cerrno>

#include "internal.h"

namespace {
// Each thread keeps its own copy, so a code set on one thread never shows in another thread's
// GetLastError; every thread starts at ERROR_SUCCESS.
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError(void) { return lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

namespace win32 {

// Several host errors share one code, such as EACCES, EPERM, EISDIR and EROFS all giving
// ERROR_ACCESS_DENIED.
DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    // Any errno not listed above, such as EIO, comes back as ERROR_INVALID_PARAMETER.
    default: return ERROR_INVALID_PARAMETER;
    }
}

} // namespace win32
