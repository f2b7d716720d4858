// system_test.cpp - the module handle, resources, the Windows version,
// memory status, text conversion and the processor facilities.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/cpu.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

class SystemTest : public ::testing::Test
{
protected:
    // Resetting on both sides keeps a version, CPUID answers or forced failures set by one test
    // from reaching the next.
    void SetUp() override { Win32TestReset(); }
    void TearDown() override { Win32TestReset(); }
};

TEST_F(SystemTest, TheProgramHasAModuleButNoResources)
{
    EXPECT_NE(GetModuleHandleA(NULL), (HMODULE)NULL);
    EXPECT_EQ(GetModuleHandleA("other.dll"), (HMODULE)NULL);
    // Icon 107 and the arrow cursor load, while named resources are not found under either type
    // name.
    EXPECT_NE(LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(107)), (HICON)NULL);
    EXPECT_NE(LoadCursorA(NULL, IDC_ARROW), (HCURSOR)NULL);
    for (const char *type : {"WAVE", "WAV"}) {
        EXPECT_EQ(FindResourceA(NULL, "Hit", type), (HRSRC)NULL);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    // Null resource handles give NULL or zero at every step.
    EXPECT_EQ(LoadResource(NULL, NULL), (HGLOBAL)NULL);
    EXPECT_EQ(SizeofResource(NULL, NULL), 0u);
    EXPECT_EQ(LockResource(NULL), (LPVOID)NULL);
}

TEST_F(SystemTest, TheVersionIsRefusedUnlessATestSetsOne)
{
    OSVERSIONINFOEXA extended = {};
    extended.dwOSVersionInfoSize = sizeof extended;
    // The extended structure is the plain one plus 8 bytes: 156 against 148.
    EXPECT_EQ(sizeof extended, 156u);
    EXPECT_EQ(sizeof(OSVERSIONINFOA), 148u);
    // Until a test sets a version, both structure sizes are refused.
    EXPECT_FALSE(GetVersionExA((LPOSVERSIONINFOA)&extended));
    OSVERSIONINFOA plain = {};
    plain.dwOSVersionInfoSize = sizeof plain;
    EXPECT_FALSE(GetVersionExA(&plain));

    OSVERSIONINFOEXA xp = {};
    xp.dwMajorVersion = 5;
    xp.dwMinorVersion = 1;
    xp.dwPlatformId = VER_PLATFORM_WIN32_NT;
    strcpy(xp.szCSDVersion, "Service Pack 2");
    xp.wServicePackMajor = 2;
    struct Case {
        BOOL extendedAccepted;
        BOOL extendedResult;
    } cases[] = {{TRUE, TRUE}, {FALSE, FALSE}};
    for (const Case &c : cases) {
        Win32TestSetVersion(&xp, c.extendedAccepted);
        OSVERSIONINFOEXA got = {};
        got.dwOSVersionInfoSize = sizeof got;
        EXPECT_EQ(GetVersionExA((LPOSVERSIONINFOA)&got), c.extendedResult);
        if (c.extendedResult) {
            EXPECT_EQ(got.wServicePackMajor, 2);
            // The size field the caller filled in is left as it was.
            EXPECT_EQ(got.dwOSVersionInfoSize, sizeof got);
        }
        OSVERSIONINFOA old = {};
        old.dwOSVersionInfoSize = sizeof old;
        ASSERT_TRUE(GetVersionExA(&old));
        EXPECT_EQ(old.dwMajorVersion, 5u);
        EXPECT_EQ(old.dwMinorVersion, 1u);
        EXPECT_EQ(old.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
        EXPECT_STREQ(old.szCSDVersion, "Service Pack 2");
    }
}

TEST_F(SystemTest, MemoryStatusReportsThePhysicalMemory)
{
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof status);
    // More than 64 MiB: 64 << 20 = 67108864 bytes.
    EXPECT_GT(status.dwTotalPhys, (SIZE_T)64 << 20);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
}

TEST_F(SystemTest, NarrowTextBecomesWideText)
{
    WCHAR buffer[260];
    // The music manager's empty search folder.
    EXPECT_EQ(MultiByteToWideChar(0, 0, "", -1, buffer, 260), 1);
    EXPECT_EQ(buffer[0], L'\0');

    struct Case {
        const char *text;
        int length;
        std::wstring expected;
    } cases[] = {
        {"Sound\\A.mid", -1, std::wstring(L"Sound\\A.mid") + L'\0'},
        {"abc", 2, L"ab"},
        {"\xed\x92\x80", -1, std::wstring(1, (wchar_t)0xD480) + L'\0'},
        {"a\xff" "b", 3, std::wstring(L"a") + (wchar_t)0xFFFD + L"b"},
    };
    for (const Case &c : cases) {
        // A NULL buffer with size 0 returns only the count the output needs.
        int needed = MultiByteToWideChar(CP_UTF8, 0, c.text, c.length, NULL, 0);
        EXPECT_EQ(needed, (int)c.expected.size()) << c.text;
        // CP_ACP is checked to give the same count and text as CP_UTF8 for these inputs.
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, c.text, c.length, buffer, 260), needed);
        EXPECT_EQ(std::wstring(buffer, needed), c.expected) << c.text;
    }
    // "abcdef" with its terminator needs 7 characters; a buffer of 3 gives 0 and
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, buffer, 3), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // With MB_ERR_INVALID_CHARS the invalid byte fails the call instead of being replaced.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", -1, buffer, 260), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(SystemTest, CpuidAnswersComeFromTheProcessorOrTheTest)
{
#if defined(__x86_64__)
    ASSERT_TRUE(CpuHasCpuid());
    DWORD regs[4];
    CpuCpuid(1, regs);
    EXPECT_TRUE(regs[3] & (1u << 26)) << "every x86-64 processor has SSE2";
    CpuCpuid(0x7FFFFFF0, regs); // past the highest basic leaf
    EXPECT_EQ(regs[0] | regs[1] | regs[2] | regs[3], 0u);
#endif
    // An old AMD processor without a brand string.
    Win32TestSetCpuid(0, 1, 0x68747541, 0x444D4163, 0x69746E65);
    Win32TestSetCpuid(1, 0x580, 0, 0, 0x00800000);
    EXPECT_TRUE(CpuHasCpuid());
    DWORD vendor[4];
    CpuCpuid(0, vendor);
    char text[13] = {};
    // Leaf 0's vendor text is assembled from regs[1], regs[3] and regs[2], the EBX, EDX, ECX
    // order.
    memcpy(text, &vendor[1], 4);
    memcpy(text + 4, &vendor[3], 4);
    memcpy(text + 8, &vendor[2], 4);
    EXPECT_STREQ(text, "AuthenticAMD");
    DWORD regs1[4];
    CpuCpuid(1, regs1);
    EXPECT_EQ(regs1[0], 0x580u);
    CpuCpuid(0x80000000, regs1);
    EXPECT_EQ(regs1[0], 0u);

    // Without CPUID, CpuHasCpuid is false and leaves read as zero.
    Win32TestSetNoCpuid();
    EXPECT_FALSE(CpuHasCpuid());
    CpuCpuid(0, vendor);
    EXPECT_EQ(vendor[1], 0u);
}

TEST_F(SystemTest, ControlWordsComeBackAsSaved)
{
    DWORD saved = CpuGetX87ControlWord();
    // Clears bits 8 and 9, precision control, selecting single precision, and sets the six low
    // exception mask bits.
    DWORD single = (saved & ~0x0300u) | 0x003Fu;
    CpuSetX87ControlWord(single);
    // Only the bits this test changed, 0x033F, are compared.
    EXPECT_EQ(CpuGetX87ControlWord() & 0x033Fu, 0x003Fu);
    CpuSetX87ControlWord(saved);
    EXPECT_EQ(CpuGetX87ControlWord(), saved);

#if defined(__x86_64__) || defined(__i386__)
    DWORD csr = CpuGetMxcsr();
    // Bit 0x8000 of MXCSR is flush-to-zero: 1e-38f * 1e-5f is about 1e-43, a denormal, and comes
    // out as 0.
    CpuSetMxcsr(csr | 0x8000);
    EXPECT_EQ(CpuGetMxcsr() & 0x8000u, 0x8000u);
    volatile float tiny = 1e-38f;
    volatile float flushed = tiny * 1e-5f;
    EXPECT_EQ(flushed, 0.0f);
    CpuSetMxcsr(csr);
    EXPECT_EQ(CpuGetMxcsr(), csr);
#endif
}

} // namespace

namespace {

TEST(CrtRandomTest, RandFollowsThePlatformSequence)
{
    struct Case {
        unsigned seed;
        // The first five draws expected after each seed; seeds 0 and 1 give different sequences.
        int first[5];
    } cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
    };
    for (const Case &c : cases) {
        srand(c.seed);
        for (int expected : c.first)
            EXPECT_EQ(rand(), expected) << "seed " << c.seed;
    }
    // Every draw lies in 0..32767.
    srand(12345);
    // A thousand draws from another seed all stay within 0 to 0x7FFF.
    for (int i = 0; i < 1000; ++i) {
        int r = rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 0x7FFF);
    }
}

} // namespace
