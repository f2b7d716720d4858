// files.cpp - Win32 files over POSIX descriptors. Paths go through the
// project's path rules; share modes are not enforced; overlapped transfers
// run at their offset and complete before the call returns.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "internal.h"

namespace {

// A kernel object that owns one descriptor, plus the access that CreateFileA granted and whether
// the handle was opened for overlapped use.
struct File : win32::KernelObject {
    // -1 means no descriptor; the destructor closes only a descriptor of 0 or more.
    int fd = -1;
    bool readable = false;
    bool writable = false;
    // Set from FILE_FLAG_OVERLAPPED. After a positioned transfer, only a handle without this flag
    // has its descriptor's position moved past the bytes.
    bool overlapped = false;
    ~File() override
    {
        if (fd >= 0)
            close(fd);
    }
};

// The raw pointer stays valid only while *holder keeps the object, so every caller keeps holder
// alive for the whole call.
File *FindFile(HANDLE handle, std::shared_ptr<win32::KernelObject> *holder)
{
    *holder = win32::FindObject(handle, win32::ObjectKind::File);
    return (File *)holder->get();
}

// A missing file is "file not found" when its folder exists and "path not
// found" when the folder does not, as on the platform.
DWORD MissingError(const std::string &path)
{
    // For example, "saves/slot1.dat" checks "saves", "/x" checks "/", and "x" has no slash, so it
    // is "file not found" without any stat.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                               : ERROR_PATH_NOT_FOUND;
}

DWORD ErrorForPath(int error, const std::string &path)
{
    // ENOENT and ENOTDIR both depend on whether the folder exists; every other errno goes through
    // the shared table.
    return error == ENOENT || error == ENOTDIR ? MissingError(path) : win32::ErrorFromErrno(error);
}

int64_t OffsetOf(const OVERLAPPED *overlapped)
{
    // OffsetHigh 1 and Offset 0x10 give 0x100000010. A value with the top bit set comes out
    // negative, and the transfer loops then use the descriptor's own position instead.
    return (int64_t)(((uint64_t)overlapped->OffsetHigh << 32) | overlapped->Offset);
}

// GetOverlappedResult reads these two fields back later. The event is signalled only on success.
void Complete(LPOVERLAPPED overlapped, DWORD error, DWORD count)
{
    overlapped->Internal = error;
    overlapped->InternalHigh = count;
    if (error == ERROR_SUCCESS && overlapped->hEvent)
        SetEvent(overlapped->hEvent);
}

} // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    (void)dwShareMode;
    (void)lpSecurityAttributes;
    (void)hTemplateFile;
    // A null or empty name fails before the access or disposition are looked at.
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool readable = (dwDesiredAccess & GENERIC_READ) != 0;
    bool writable = (dwDesiredAccess & GENERIC_WRITE) != 0;
    // Asking for neither GENERIC_READ nor GENERIC_WRITE still opens read-only. O_CLOEXEC stops the
    // descriptor from passing through exec.
    int flags = O_CLOEXEC | (writable ? (readable ? O_RDWR : O_WRONLY) : O_RDONLY);
    // CREATE_NEW on an existing file fails in open with EEXIST, which becomes ERROR_FILE_EXISTS
    // below.
    switch (dwCreationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // Truncation needs write access, so it is refused here, before open is tried.
    if (dwCreationDisposition == TRUNCATE_EXISTING && !writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // A test can make the call fail at this point, after the argument checks and before the file
    // system is touched.
    if (win32::ShouldFail(WIN32_TEST_CREATE_FILE))
        return INVALID_HANDLE_VALUE;

    std::string path = win32::ResolvePath(lpFileName);
    struct stat st;
    // Checked before open, because open may create the file. That is the only way CREATE_ALWAYS
    // and OPEN_ALWAYS can later report ERROR_ALREADY_EXISTS.
    bool existed = stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The mode applies only when open creates the file, and the umask narrows it further. A
    // read-only file created here is still writable through this descriptor.
    mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    int fd = open(path.c_str(), flags, mode);
    if (fd < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorForPath(errno, path));
        return INVALID_HANDLE_VALUE;
    }
    std::shared_ptr<File> file = std::make_shared<File>();
    file->kind = win32::ObjectKind::File;
    file->fd = fd;
    file->readable = readable;
    file->writable = writable;
    file->overlapped = (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0;
    HANDLE handle = win32::NewHandle(file);
    bool reportsExisting = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    // Success also sets the last error: ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS
    // found the file, otherwise ERROR_SUCCESS.
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped)
{
    // Cleared first so that every early failure reports zero bytes.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    std::shared_ptr<win32::KernelObject> holder;
    File *file = FindFile(hFile, &holder);
    if (!file)
        return FALSE;
    // The count pointer may be null only when an OVERLAPPED is given. A zero-length read with a
    // null buffer is allowed.
    if ((!lpBuffer && nNumberOfBytesToRead > 0) || (!lpNumberOfBytesRead && !lpOverlapped)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!file->readable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (win32::ShouldFail(WIN32_TEST_READ_FILE))
        return FALSE;

    // -1 selects read() at the descriptor's position. A real offset uses pread at offset+total,
    // which leaves the position alone.
    int64_t offset = lpOverlapped ? OffsetOf(lpOverlapped) : -1;
    DWORD total = 0;
    // Loops until the full count, retrying EINTR and stopping at end of file. Asking for 100 bytes
    // with 30 left reads 30, then 0, and returns TRUE with 30.
    while (total < nNumberOfBytesToRead) {
        size_t want = nNumberOfBytesToRead - total;
        ssize_t got = offset >= 0 ? pread(file->fd, (char *)lpBuffer + total, want, offset + total)
                                  : read(file->fd, (char *)lpBuffer + total, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // On error, only the OVERLAPPED gets the bytes already read; *lpNumberOfBytesRead
            // stays 0.
            DWORD error = win32::ErrorFromErrno(errno);
            if (lpOverlapped)
                Complete(lpOverlapped, error, total);
            SetLastError(error);
            return FALSE;
        }
        if (got == 0)
            break;
        total += (DWORD)got;
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = total;
    if (lpOverlapped) {
        // A synchronous handle still moves its position past the transfer.
        if (!file->overlapped)
            lseek(file->fd, offset + total, SEEK_SET);
        // Only an overlapped read at or past the end fails with ERROR_HANDLE_EOF. A plain read
        // there returns TRUE with 0 bytes.
        if (total == 0 && nNumberOfBytesToRead > 0) {
            Complete(lpOverlapped, ERROR_HANDLE_EOF, 0);
            SetLastError(ERROR_HANDLE_EOF);
            return FALSE;
        }
        Complete(lpOverlapped, ERROR_SUCCESS, total);
    }
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    std::shared_ptr<win32::KernelObject> holder;
    File *file = FindFile(hFile, &holder);
    if (!file)
        return FALSE;
    // The same argument rules as ReadFile apply.
    if ((!lpBuffer && nNumberOfBytesToWrite > 0) || (!lpNumberOfBytesWritten && !lpOverlapped)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!file->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (win32::ShouldFail(WIN32_TEST_WRITE_FILE))
        return FALSE;

    // -1 means write() at the descriptor's position; otherwise pwrite at offset+total.
    int64_t offset = lpOverlapped ? OffsetOf(lpOverlapped) : -1;
    DWORD total = 0;
    while (total < nNumberOfBytesToWrite) {
        size_t want = nNumberOfBytesToWrite - total;
        ssize_t put = offset >= 0 ? pwrite(file->fd, (const char *)lpBuffer + total, want, offset + total)
                                  : write(file->fd, (const char *)lpBuffer + total, want);
        if (put < 0 && errno == EINTR)
            continue;
        // A write of zero bytes ends the loop with ERROR_WRITE_FAULT, so the loop cannot spin
        // forever. Unlike ReadFile, the bytes already written are reported in both places.
        if (put <= 0) {
            DWORD error = put < 0 ? win32::ErrorFromErrno(errno) : ERROR_WRITE_FAULT;
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = total;
            if (lpOverlapped)
                Complete(lpOverlapped, error, total);
            SetLastError(error);
            return FALSE;
        }
        total += (DWORD)put;
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = total;
    if (lpOverlapped) {
        if (!file->overlapped)
            lseek(file->fd, offset + total, SEEK_SET);
        Complete(lpOverlapped, ERROR_SUCCESS, total);
    }
    return TRUE;
}

// Reads back only what Complete stored. The handle is checked to be a file but is not matched
// against the OVERLAPPED.
BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait)
{
    (void)bWait; // every transfer has completed already
    std::shared_ptr<win32::KernelObject> holder;
    if (!FindFile(hFile, &holder))
        return FALSE;
    if (!lpOverlapped || !lpNumberOfBytesTransferred) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpNumberOfBytesTransferred = (DWORD)lpOverlapped->InternalHigh;
    if (lpOverlapped->Internal != ERROR_SUCCESS) {
        SetLastError((DWORD)lpOverlapped->Internal);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LPLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod)
{
    std::shared_ptr<win32::KernelObject> holder;
    File *file = FindFile(hFile, &holder);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // With a high word the two halves form one signed value: high -1 and low 0xFFFFFFF6 give -10.
    // Without one, the LONG is sign-extended.
    int64_t distance = lpDistanceToMoveHigh
                           ? (int64_t)(((uint64_t)(uint32_t)*lpDistanceToMoveHigh << 32) |
                                       (uint32_t)lDistanceToMove)
                           : (int64_t)lDistanceToMove;
    int64_t base;
    switch (dwMoveMethod) {
    case FILE_BEGIN: base = 0; break;
    // lseek returns -1 on failure and fstat failure gives -1, so both reach the errno mapping
    // below.
    case FILE_CURRENT: base = lseek(file->fd, 0, SEEK_CUR); break;
    case FILE_END: {
        struct stat st;
        base = fstat(file->fd, &st) == 0 ? st.st_size : -1;
        break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        SetLastError(win32::ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // For example, FILE_END on a 100-byte file with distance -150 gives -50, which fails with
    // ERROR_NEGATIVE_SEEK and leaves the pointer unchanged.
    int64_t position = base + distance;
    if (position < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high word to receive it, a position past 32 bits would come
    // back cut: the move fails and the pointer stays.
    if (!lpDistanceToMoveHigh && position > (int64_t)0xFFFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(file->fd, position, SEEK_SET) < 0) {
        SetLastError(win32::ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // The high word is written only once the seek has succeeded.
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = (LONG)(position >> 32);
    // All ones is also a valid low word, so callers tell by the error.
    SetLastError(ERROR_SUCCESS);
    // Returns the low 32 bits: position 0x100000010 returns 0x10, with 1 in the high word.
    return (DWORD)position;
}

// A 5 GiB file (0x140000000) gives a high word of 1 and a low word of 0x40000000.
DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    std::shared_ptr<win32::KernelObject> holder;
    File *file = FindFile(hFile, &holder);
    struct stat st;
    if (!file)
        return INVALID_FILE_SIZE;
    if (fstat(file->fd, &st) != 0) {
        SetLastError(win32::ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    if (lpFileSizeHigh)
        *lpFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
    // Cleared so that a low word equal to INVALID_FILE_SIZE can be told apart from a failure.
    SetLastError(ERROR_SUCCESS);
    return (DWORD)(uint64_t)st.st_size;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile)
{
    std::shared_ptr<win32::KernelObject> holder;
    File *file = FindFile(hFile, &holder);
    if (!file)
        return FALSE;
    if (!file->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // fsync gives EINVAL for descriptors that cannot be synced, and that counts as success here.
    if (fsync(file->fd) != 0 && errno != EINVAL) {
        SetLastError(win32::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// On success the last error is left untouched.
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName)
{
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string path = win32::ResolvePath(lpFileName);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(ErrorForPath(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    // A directory reports only FILE_ATTRIBUTE_DIRECTORY.
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    // Read-only here means this process lacks write permission, as access() reports it, not a
    // stored attribute.
    return access(path.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// On success it returns the length without the terminator. When the buffer is null or too small,
// it returns the size needed including the terminator.
DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) {
        SetLastError(win32::ErrorFromErrno(errno));
        return 0;
    }
    DWORD length = (DWORD)strlen(here);
    // For "/home/g" (length 7), a 7-byte buffer returns 8 and copies nothing, while an 8-byte
    // buffer receives 8 bytes and returns 7.
    if (!lpBuffer || nBufferLength <= length)
        return length + 1;
    memcpy(lpBuffer, here, length + 1);
    return length;
}

BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster,
                              LPDWORD lpBytesPerSector, LPDWORD lpNumberOfFreeClusters,
                              LPDWORD lpTotalNumberOfClusters)
{
    // A null or empty root means the current directory.
    std::string path = win32::ResolvePath(lpRootPathName && *lpRootPathName ? lpRootPathName : ".");
    struct statvfs fs;
    if (statvfs(path.c_str(), &fs) != 0) {
        SetLastError(ErrorForPath(errno, path));
        return FALSE;
    }
    // Sectors are 512 bytes; a cluster is the file system's fragment.
    const DWORD sector = 512;
    // A cluster is never smaller than one sector. An f_frsize of 4096 gives 8 sectors per cluster
    // and cluster counts equal to the block counts. An f_frsize of 256 gives 1 sector per cluster,
    // and each count is halved.
    uint64_t cluster = fs.f_frsize >= sector ? fs.f_frsize : sector;
    // Counts above 32 bits stop at 0xFFFFFFFF instead of wrapping: 2^33 free clusters report
    // 0xFFFFFFFF.
    auto clamp = [](uint64_t n) { return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)n; };
    if (lpSectorsPerCluster)
        *lpSectorsPerCluster = (DWORD)(cluster / sector);
    if (lpBytesPerSector)
        *lpBytesPerSector = sector;
    if (lpNumberOfFreeClusters)
        *lpNumberOfFreeClusters = clamp((uint64_t)fs.f_bavail * fs.f_frsize / cluster);
    if (lpTotalNumberOfClusters)
        *lpTotalNumberOfClusters = clamp((uint64_t)fs.f_blocks * fs.f_frsize / cluster);
    return TRUE;
}
