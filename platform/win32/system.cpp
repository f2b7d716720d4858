// system.cpp - the module handle, resources (the program has none), icon
// and cursor tokens, the Windows version and the memory status.
#include <sys/sysinfo.h>

#include <cstring>

#include "internal.h"

namespace {

// Tokens: their addresses are the handles; nothing is ever drawn with them.
HINSTANCE__ moduleToken;
HICON__ iconToken;
HICON__ cursorToken;

} // namespace

// Only the calling program's own module is known: a NULL name gives the module token, and any
// named module fails with ERROR_MOD_NOT_FOUND.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    if (lpModuleName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return NULL;
    }
    return &moduleToken;
}

// There are no resources, so every lookup fails; LoadResource, SizeofResource and LockResource
// then answer failure too, whatever handle they get.
HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
{
    (void)hModule;
    (void)lpName;
    (void)lpType;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return NULL;
}

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    (void)hModule;
    (void)hResInfo;
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return NULL;
}

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    (void)hModule;
    (void)hResInfo;
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
}

LPVOID WINAPI LockResource(HGLOBAL hResData)
{
    (void)hResData;
    return NULL;
}

// Any instance and name give the same token, so two icons loaded under different names compare
// equal.
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    (void)hInstance;
    (void)lpIconName;
    return &iconToken;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    (void)hInstance;
    (void)lpCursorName;
    return &cursorToken;
}

// The caller says which record it passed through dwOSVersionInfoSize. Only the two record sizes
// are accepted, and exactly that many bytes are copied, so a plain record is never written past
// its end.
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation)
{
    if (!lpVersionInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    bool extended = size == sizeof(OSVERSIONINFOEXA);
    if (!extended && size != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    bool extendedAccepted = false;
    const OSVERSIONINFOEXA *version = win32::TestVersion(&extendedAccepted);
    // A NULL record fails with ERROR_NOT_SUPPORTED; an extended request fails with
    // ERROR_INSUFFICIENT_BUFFER when extendedAccepted stays false.
    if (!version) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (extended && !extendedAccepted) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpVersionInformation, version, size);
    // The copy brought in the source record's own size field, so the caller's size is put back.
    lpVersionInformation->dwOSVersionInfoSize = size;
    return TRUE;
}

// Reports host memory from sysinfo. The record is zeroed and its length set first, so a failed
// sysinfo leaves zeros in every other field.
void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer)
{
    if (!lpBuffer)
        return;
    struct sysinfo info;
    std::memset(lpBuffer, 0, sizeof *lpBuffer);
    lpBuffer->dwLength = sizeof *lpBuffer;
    if (sysinfo(&info) != 0)
        return;
    // Counts are in units of mem_unit bytes, and a unit of 0 is taken as 1. Example: totalram
    // 2,000,000 with mem_unit 4096 gives 8,192,000,000 bytes.
    uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    uint64_t total = (uint64_t)info.totalram * unit;
    // Buffer memory is counted as available along with free memory.
    uint64_t available = ((uint64_t)info.freeram + info.bufferram) * unit;
    lpBuffer->dwTotalPhys = (SIZE_T)total;
    lpBuffer->dwAvailPhys = (SIZE_T)available;
    // The used share in percent: 8 GB total with 2 GB available gives 100 - 25 = 75. A total of 0
    // gives 0 instead of dividing by zero.
    lpBuffer->dwMemoryLoad = total ? (DWORD)(100 - available * 100 / total) : 0;
    // The page file is modelled as physical memory plus swap, in both its total and its available
    // amount.
    lpBuffer->dwTotalPageFile = (SIZE_T)(total + (uint64_t)info.totalswap * unit);
    lpBuffer->dwAvailPageFile = (SIZE_T)(available + (uint64_t)info.freeswap * unit);
    // The virtual space is a fixed 2^47 bytes, and all of it is reported free.
    lpBuffer->dwTotalVirtual = (SIZE_T)1 << 47;
    lpBuffer->dwAvailVirtual = lpBuffer->dwTotalVirtual;
}
