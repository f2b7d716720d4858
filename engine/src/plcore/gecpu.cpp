// gecpu.cpp - processor and Windows probes: CPUID feature tests, the
// processor's name (brand string, or vendor with a name from family and
// model) and the Windows version text. No state.
#include "plcore/gecpu.h"

#include "plcore/gestring.h"

#include "platform/cpu.h"
#include "platform/win32.h"

#include <cstring>

namespace
{

const DWORD CPUIDLEAFVENDOR = 0;
const DWORD CPUIDLEAFFEATURES = 1;
const DWORD CPUIDLEAFEXTMAX = 0x80000000;
const DWORD CPUIDLEAFEXTFEATURES = 0x80000001;
const DWORD CPUIDLEAFBRAND = 0x80000002; // three leaves of 16 bytes

// Bits in the EDX result of the standard feature leaf; EXTFEATURE3DNOW is a bit in the EDX result
// of the extended feature leaf.
const DWORD FEATUREMMX = 1u << 23;
const DWORD FEATURESSEORSSE2 = 0x6000000; // bit 25 SSE, bit 26 SSE2
const DWORD FEATURESSE2 = 1u << 26;
const DWORD EXTFEATURE3DNOW = 1u << 31;

// Indexes into the regs array filled by CpuCpuid, taken in the order EAX, EBX, ECX, EDX.
enum { CPUEAX, CPUEBX, CPUECX, CPUEDX };

// One table row: a single family and an inclusive model range, both compared against the values
// from CPUGetProcessorFamilyModel.
struct CPUNameRow
{
    int family;
    int modelFirst;
    int modelLast;
    const GeChar *name;
};

// Order matters because CPUFindName returns the first match: the Pentium MMX rows for models 4 and
// 8 come before the catch-all family 5 row, which would otherwise name them plain Pentium.
const CPUNameRow IntelNames[] = {
    {4, 0, 15, "Intel 486"},
    {5, 4, 4, "Intel Pentium MMX"},
    {5, 8, 8, "Intel Pentium MMX"},
    {5, 0, 15, "Intel Pentium"},
    {6, 0, 1, "Intel Pentium Pro"},
    {6, 3, 3, "Intel Pentium II"},
    {6, 5, 5, "Intel Pentium II"},
    {6, 6, 6, "Intel Celeron"},
    {6, 7, 8, "Intel Pentium III"},
    {6, 10, 10, "Intel Pentium III Xeon"},
    {15, 0, 15, "Intel Pentium 4"},
};

// Likewise the Duron row for family 6, model 3 comes before the Athlon row that covers every
// family 6 model.
const CPUNameRow AMDNames[] = {
    {4, 0, 15, "AMD 486"},
    {5, 0, 3, "AMD K5"},
    {5, 4, 7, "AMD K6"},
    {5, 8, 8, "AMD K6 2"},
    {5, 9, 9, "AMD K6 III"},
    {5, 13, 13, "AMD K6 III"},
    {6, 3, 3, "AMD Duron"},
    {6, 0, 15, "AMD Athlon"},
};

BOOL CPUHaveCPUID(void);
DWORD CPUGetFeatures(void);
BOOL CPUHaveExtFeatures(void);
DWORD CPUGetExtFeatures(void);
void CPUGetProcessorFamilyModel(int *family, int *model);
const GeChar *CPUFindName(const CPUNameRow *rows, size_t count, int family, int model);

} // namespace

BOOL _geCPUHaveMMX(void)
{
    if (!CPUHaveCPUID())
        return FALSE;
    return (CPUGetFeatures() & FEATUREMMX) != 0;
}

BOOL _geCPUHaveSSE(void)
{
    if (!CPUHaveCPUID())
        return FALSE;
    // A processor that reports only SSE2 counts as having SSE too.
    return (CPUGetFeatures() & FEATURESSEORSSE2) != 0;
}

BOOL _geCPUHaveSSE2(void)
{
    if (!CPUHaveCPUID())
        return FALSE;
    return (CPUGetFeatures() & FEATURESSE2) != 0;
}

BOOL _geCPUHave3DNow(void)
{
    // The extended feature leaf is read only after CPUHaveExtFeatures confirms it exists.
    if (!CPUHaveCPUID() || !CPUHaveExtFeatures())
        return FALSE;
    return (CPUGetExtFeatures() & EXTFEATURE3DNOW) != 0;
}

// Prefers the brand string when the highest extended leaf reaches the last brand leaf. Otherwise
// it builds the 12-character vendor string and, for the known vendors, replaces it with a table
// name.
void _geCPUGetCPUName(GeChar *buffer)
{
    buffer[0] = '\0';
    if (!CPUHaveCPUID())
        return;

    DWORD regs[4];
    CpuCpuid(CPUIDLEAFEXTMAX, regs);
    // For example, a highest extended leaf of 0x80000004 equals CPUIDLEAFBRAND + 2 and passes, so
    // all three brand leaves can be read.
    if (regs[CPUEAX] >= CPUIDLEAFBRAND + 2)
    {
        for (DWORD i = 0; i < 3; i++)
        {
            CpuCpuid(CPUIDLEAFBRAND + i, regs);
            memcpy(buffer + 16 * i, regs, 16);
        }
        // Terminates at index 48, so the buffer must hold geCPUNAMEBUFFERSIZE characters even when
        // all 48 bytes are text.
        buffer[48] = '\0';
        size_t blanks = 0;
        while (buffer[blanks] == ' ')
            blanks++;
        // Moving 49 - blanks bytes carries the terminator at index 48 down with the text, which
        // strips the brand string's leading spaces.
        memmove(buffer, buffer + blanks, 49 - blanks);
        return;
    }

    CpuCpuid(CPUIDLEAFVENDOR, regs);
    // The vendor string is laid out across EBX, EDX and ECX in that order, not in register order.
    memcpy(buffer + 0, &regs[CPUEBX], 4);
    memcpy(buffer + 4, &regs[CPUEDX], 4);
    memcpy(buffer + 8, &regs[CPUECX], 4);
    buffer[12] = '\0';

    int family = 0, model = 0;
    CPUGetProcessorFamilyModel(&family, &model);
    const GeChar *name = NULL;
    if (memcmp(buffer, "GenuineIntel", 12) == 0)
        name = CPUFindName(IntelNames, sizeof(IntelNames) / sizeof(IntelNames[0]), family,
                           model);
    else if (memcmp(buffer, "AuthenticAMD", 12) == 0 || memcmp(buffer, "AMD ISBETTER", 12) == 0)
        name = CPUFindName(AMDNames, sizeof(AMDNames) / sizeof(AMDNames[0]), family, model);
    // When the vendor is unknown or no row matches, the buffer keeps the vendor string itself.
    if (name)
        strcpy(buffer, name);
}

// Builds the text by appending at strlen(buffer) each time, so the pieces join up. Versions it
// does not name leave the text empty but still return TRUE.
BOOL _geCPUGetWindowsVersion(GeChar *buffer)
{
    buffer[0] = '\0';

    OSVERSIONINFOEXA info;
    memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    // The extended structure is tried first to get the service pack numbers. If Windows rejects
    // its size, the call is repeated with the base structure and extended stays FALSE, so those
    // fields are never read.
    BOOL extended = GetVersionExA((LPOSVERSIONINFOA)&info);
    if (!extended)
    {
        memset(&info, 0, sizeof(info));
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA((LPOSVERSIONINFOA)&info))
            return FALSE;
    }

    const DWORD major = info.dwMajorVersion;
    const DWORD minor = info.dwMinorVersion;
    // The second character of the CSD text; the 9x branches test it for the edition letter.
    const GeChar servicePackLetter = info.szCSDVersion[1];

    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
    {
        // Only major version 4 is named on the 9x platform; any other major version leaves the
        // text empty.
        if (major != 4)
            return TRUE;
        if (minor == 0)
        {
            geSprintf(buffer + strlen(buffer), "Microsoft Windows 95 ");
            if (servicePackLetter == 'C' || servicePackLetter == 'B')
                geSprintf(buffer + strlen(buffer), "OSR2 ");
        }
        else if (minor == 10)
        {
            geSprintf(buffer + strlen(buffer), "Microsoft Windows 98 ");
            if (servicePackLetter == 'A')
                geSprintf(buffer + strlen(buffer), "SE ");
        }
        else if (minor == 90)
            geSprintf(buffer + strlen(buffer), "Microsoft Windows Millennium Edition");
        return TRUE;
    }

    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT)
    {
        if (major == 5 && minor == 2)
            geSprintf(buffer + strlen(buffer), "Microsoft Windows .NET Server 2003 family, ");
        else if (major == 5 && minor == 1)
            geSprintf(buffer + strlen(buffer), "Microsoft Windows XP ");
        else if (major == 5 && minor == 0)
            geSprintf(buffer + strlen(buffer), "Microsoft Windows 2000 ");
        else if (major <= 4)
        {
            geSprintf(buffer + strlen(buffer), "Microsoft Windows NT ");
            geSprintf(buffer + strlen(buffer), "%d.%d ", (int)major, (int)minor);
        }

        // Service pack numbers exist only in the extended structure. Major 1 with minor 0 prints
        // "Service Pack 1"; a nonzero minor adds ".minor".
        if (extended && info.wServicePackMajor != 0)
        {
            if (info.wServicePackMinor == 0)
                geSprintf(buffer + strlen(buffer), "Service Pack %d",
                          (int)info.wServicePackMajor);
            else
                geSprintf(buffer + strlen(buffer), "Service Pack %d.%d",
                          (int)info.wServicePackMajor, (int)info.wServicePackMinor);
        }
    }
    return TRUE;
}

namespace
{

BOOL CPUHaveCPUID(void)
{
    return CpuHasCpuid();
}

DWORD CPUGetFeatures(void)
{
    DWORD regs[4];
    CpuCpuid(CPUIDLEAFFEATURES, regs);
    return regs[CPUEDX];
}

BOOL CPUHaveExtFeatures(void)
{
    DWORD regs[4];
    CpuCpuid(CPUIDLEAFEXTMAX, regs);
    // A highest extended leaf above 0x80000000 means leaf 0x80000001 can be read.
    return regs[CPUEAX] > CPUIDLEAFEXTMAX;
}

DWORD CPUGetExtFeatures(void)
{
    DWORD regs[4];
    CpuCpuid(CPUIDLEAFEXTFEATURES, regs);
    return regs[CPUEDX];
}

// Takes the signature from the extended feature leaf when that leaf exists and gives a nonzero
// value, else from the standard feature leaf. Family is bits 8-11 and model bits 4-7, with no
// extended family or model fields: signature 0x673 gives family 6, model 7, "Intel Pentium III".
void CPUGetProcessorFamilyModel(int *family, int *model)
{
    *family = 0;
    *model = 0;
    if (!CPUHaveCPUID())
        return;
    DWORD regs[4];
    CpuCpuid(CPUIDLEAFEXTMAX, regs);
    DWORD signature = 0;
    if (regs[CPUEAX] >= CPUIDLEAFEXTFEATURES)
    {
        CpuCpuid(CPUIDLEAFEXTFEATURES, regs);
        signature = regs[CPUEAX];
    }
    if (signature == 0)
    {
        CpuCpuid(CPUIDLEAFFEATURES, regs);
        signature = regs[CPUEAX];
    }
    *family = (int)((signature >> 8) & 0xF);
    *model = (int)((signature >> 4) & 0xF);
}

// The first row whose family matches and whose model range holds the model.
const GeChar *CPUFindName(const CPUNameRow *rows, size_t count, int family, int model)
{
    for (size_t i = 0; i < count; i++)
        if (rows[i].family == family && model >= rows[i].modelFirst &&
            model <= rows[i].modelLast)
            return rows[i].name;
    return NULL;
}

} // namespace
