// Processor and Windows probes through the platform stand-in's CPUID and
// GetVersionExA answers: feature tests, processor names from the brand
// string or the vendor, family and model, and the Windows version texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plcore/gecpu.h"
#include "support/enginefixture.h"

#include "platform/testing_win32.h"

namespace {

// Packs four characters into a DWORD with the first character in the lowest byte, so a register
// loaded this way holds the text in memory order; Pack("abcd") gives 0x64636261.
DWORD Pack(const char *four)
{
    return (DWORD)(unsigned char)four[0] | (DWORD)(unsigned char)four[1] << 8 |
           (DWORD)(unsigned char)four[2] << 16 | (DWORD)(unsigned char)four[3] << 24;
}

// Vendor text of leaf 0: EBX, EDX, ECX.
void SetVendor(const char *vendor12)
{
    // The four values after the leaf are EAX, EBX, ECX and EDX, so characters 4 to 7 go to EDX and
    // 8 to 11 to ECX. An EAX of 1 reports leaf 1 as the highest standard leaf.
    Win32TestSetCpuid(0, 1, Pack(vendor12), Pack(vendor12 + 8), Pack(vendor12 + 4));
}

// Puts the family in bits 8 to 11 and the model in bits 4 to 7 of leaf 1's EAX, with the stepping
// and extended fields left at zero; Signature(6, 3) is 0x630.
DWORD Signature(int family, int model)
{
    return (DWORD)(family << 8 | model << 4);
}

class ProbeTest : public EngineTest
{
protected:
    // Clears every CPUID and version answer before the base teardown, so no answer set by one test
    // reaches the next.
    void TearDown() override
    {
        Win32TestReset();
        EngineTest::TearDown();
    }

    std::string Name()
    {
        // The 16 spare bytes and the 'x' fill make a missing terminator show up as extra trailing
        // characters in the returned string instead of passing unnoticed.
        GeChar buffer[geCPUNAMEBUFFERSIZE + 16];
        memset(buffer, 'x', sizeof(buffer));
        _geCPUGetCPUName(buffer);
        return buffer;
    }
};

TEST_F(ProbeTest, FeatureBitsOfLeafOneAndTheExtendedLeaf)
{
    // Each row gives leaf 1's EDX, the highest extended leaf, that leaf's EDX and the four
    // expected answers. Bits 23, 25 and 26 of leaf 1's EDX and bit 31 of the extended EDX are the
    // flags probed.
    struct Case
    {
        DWORD edx;
        DWORD extMax;
        DWORD extEdx;
        BOOL mmx, sse, sse2, amd3d;
    } cases[] = {
        {1u << 23, 0, 0, TRUE, FALSE, FALSE, FALSE},
        {1u << 25, 0, 0, FALSE, TRUE, FALSE, FALSE},
        {1u << 26, 0, 0, FALSE, TRUE, TRUE, FALSE}, // SSE2 alone counts as SSE
        {0, 0x80000001, 1u << 31, FALSE, FALSE, FALSE, TRUE},
        {0, 0x80000000, 1u << 31, FALSE, FALSE, FALSE, FALSE}, // no extended leaf
    };
    for (const Case &c : cases)
    {
        SetVendor("GenuineIntel");
        Win32TestSetCpuid(1, 0, 0, 0, c.edx);
        // A reported maximum of 0 or 0x80000000 means leaf 0x80000001 is not offered, so its EDX
        // must be ignored even when bit 31 is set, as the last row checks.
        Win32TestSetCpuid(0x80000000, c.extMax, 0, 0, 0);
        Win32TestSetCpuid(0x80000001, 0, 0, 0, c.extEdx);
        EXPECT_EQ(_geCPUHaveMMX(), c.mmx) << c.edx;
        EXPECT_EQ(_geCPUHaveSSE(), c.sse) << c.edx;
        EXPECT_EQ(_geCPUHaveSSE2(), c.sse2) << c.edx;
        EXPECT_EQ(_geCPUHave3DNow(), c.amd3d) << c.edx;
        // Resets inside the loop so the answers of one row can never satisfy the next.
        Win32TestReset();
    }

    // With no CPUID at all, every feature probe answers FALSE and the name is empty rather than
    // the 'x' fill.
    Win32TestSetNoCpuid();
    EXPECT_FALSE(_geCPUHaveMMX());
    EXPECT_FALSE(_geCPUHaveSSE());
    EXPECT_FALSE(_geCPUHaveSSE2());
    EXPECT_FALSE(_geCPUHave3DNow());
    EXPECT_EQ(Name(), "");
}

TEST_F(ProbeTest, NamesFromVendorFamilyAndModel)
{
    // A model missing from the probe's table, or an unknown vendor, expects the vendor text
    // itself: Intel family 6 model 9 gives "GenuineIntel". "AMD ISBETTER" is named like
    // "AuthenticAMD".
    struct Case
    {
        const char *vendor;
        int family, model;
        const char *name;
    } cases[] = {
        {"GenuineIntel", 4, 3, "Intel 486"},
        {"GenuineIntel", 5, 8, "Intel Pentium MMX"},
        {"GenuineIntel", 5, 2, "Intel Pentium"},
        {"GenuineIntel", 6, 1, "Intel Pentium Pro"},
        {"GenuineIntel", 6, 5, "Intel Pentium II"},
        {"GenuineIntel", 6, 6, "Intel Celeron"},
        {"GenuineIntel", 6, 8, "Intel Pentium III"},
        {"GenuineIntel", 6, 10, "Intel Pentium III Xeon"},
        {"GenuineIntel", 6, 9, "GenuineIntel"},
        {"GenuineIntel", 15, 2, "Intel Pentium 4"},
        {"GenuineIntel", 7, 0, "GenuineIntel"},
        {"AuthenticAMD", 4, 0, "AMD 486"},
        {"AMD ISBETTER", 5, 2, "AMD K5"},
        {"AuthenticAMD", 5, 6, "AMD K6"},
        {"AuthenticAMD", 5, 8, "AMD K6 2"},
        {"AuthenticAMD", 5, 13, "AMD K6 III"},
        {"AuthenticAMD", 5, 11, "AuthenticAMD"},
        {"AuthenticAMD", 6, 3, "AMD Duron"},
        {"AuthenticAMD", 6, 4, "AMD Athlon"},
        {"AuthenticAMD", 15, 4, "AuthenticAMD"},
        {"CyrixInstead", 5, 4, "CyrixInstead"},
    };
    for (const Case &c : cases)
    {
        SetVendor(c.vendor);
        // Leaf 0 reports only leaf 1 here and no extended leaf is set, so the name comes from leaf
        // 1's signature alone.
        Win32TestSetCpuid(1, Signature(c.family, c.model), 0, 0, 0);
        EXPECT_EQ(Name(), c.name) << c.vendor << " " << c.family << "/" << c.model;
        Win32TestReset();
    }

    // The extended leaf's signature wins when it is there and not zero.
    SetVendor("AuthenticAMD");
    Win32TestSetCpuid(1, Signature(5, 8), 0, 0, 0);
    // Reporting leaf 0x80000001 makes its EAX signature (family 6, model 3) count ahead of leaf
    // 1's family 5 model 8.
    Win32TestSetCpuid(0x80000000, 0x80000001, 0, 0, 0);
    Win32TestSetCpuid(0x80000001, Signature(6, 3), 0, 0, 0);
    EXPECT_EQ(Name(), "AMD Duron");
    // A zero extended signature falls back to leaf 1's family 5 model 8.
    Win32TestSetCpuid(0x80000001, 0, 0, 0, 0);
    EXPECT_EQ(Name(), "AMD K6 2");
}

TEST_F(ProbeTest, BrandStringLosesItsLeadingBlanks)
{
    for (const char *brand : {"     Brand Processor @ 1.00GHz", "Brand Processor @ 1.00GHz"})
    {
        char text[48] = {};
        memcpy(text, brand, strlen(brand)); // shorter than the buffer: the rest stays zero
        SetVendor("GenuineIntel");
        // Reporting 0x80000004 as the highest extended leaf makes the probe read the three brand
        // leaves 0x80000002 to 0x80000004, 16 bytes each, four characters per register.
        Win32TestSetCpuid(0x80000000, 0x80000004, 0, 0, 0);
        for (int leaf = 0; leaf < 3; leaf++)
        {
            const char *p = text + 16 * leaf;
            Win32TestSetCpuid(0x80000002 + leaf, Pack(p), Pack(p + 4), Pack(p + 8), Pack(p + 12));
        }
        EXPECT_EQ(Name(), "Brand Processor @ 1.00GHz");
        Win32TestReset();
    }
    // A brand string that fills all 48 bytes is terminated after them.
    SetVendor("GenuineIntel");
    Win32TestSetCpuid(0x80000000, 0x80000004, 0, 0, 0);
    for (int leaf = 0; leaf < 3; leaf++)
        Win32TestSetCpuid(0x80000002 + leaf, Pack("abcd"), Pack("abcd"), Pack("abcd"), Pack("abcd"));
    // Name() stops at the first zero byte, so any length above 48 would mean the 'x' fill past the
    // brand bytes was read.
    EXPECT_EQ(Name().size(), 48u);
}

TEST_F(ProbeTest, WindowsVersionTexts)
{
    struct Case
    {
        // Platform 2 is the NT line, 1 the Windows 95/98/Me line and 0 Win32s. extendedAccepted
        // says whether the extended structure is accepted; for NT rows a refusal drops the service
        // pack text, while the 95 row still gets OSR2 from its CSD letter.
        DWORD platform, major, minor;
        const char *csd;
        WORD spMajor, spMinor;
        BOOL extendedAccepted;
        const char *text;
    } cases[] = {
        {2, 5, 1, "Service Pack 2", 2, 0, TRUE, "Microsoft Windows XP Service Pack 2"},
        {2, 5, 0, "", 0, 0, TRUE, "Microsoft Windows 2000 "},
        {2, 4, 0, "Service Pack 6", 6, 0, TRUE, "Microsoft Windows NT 4.0 Service Pack 6"},
        {2, 5, 2, "", 1, 2, TRUE, "Microsoft Windows .NET Server 2003 family, Service Pack 1.2"},
        {2, 6, 0, "", 1, 0, TRUE, "Service Pack 1"},
        {2, 5, 1, "Service Pack 2", 2, 0, FALSE, "Microsoft Windows XP "},
        {1, 4, 10, " A ", 0, 0, TRUE, "Microsoft Windows 98 SE "},
        {1, 4, 10, "", 0, 0, TRUE, "Microsoft Windows 98 "},
        {1, 4, 0, " C", 0, 0, TRUE, "Microsoft Windows 95 OSR2 "},
        {1, 4, 0, " B", 0, 0, FALSE, "Microsoft Windows 95 OSR2 "},
        {1, 4, 90, "", 0, 0, TRUE, "Microsoft Windows Millennium Edition"},
        {1, 5, 0, "", 0, 0, TRUE, ""},
        {0, 3, 1, "", 0, 0, TRUE, ""},
    };
    for (const Case &c : cases)
    {
        OSVERSIONINFOEXA version = {};
        version.dwOSVersionInfoSize = sizeof(version);
        version.dwPlatformId = c.platform;
        version.dwMajorVersion = c.major;
        version.dwMinorVersion = c.minor;
        // strncpy stops one byte short and the zeroed structure supplies the terminator.
        strncpy(version.szCSDVersion, c.csd, sizeof(version.szCSDVersion) - 1);
        version.wServicePackMajor = c.spMajor;
        version.wServicePackMinor = c.spMinor;
        Win32TestSetVersion(&version, c.extendedAccepted);
        GeChar buffer[256];
        // Every row returns TRUE, even those that expect an empty text for an unknown platform or
        // version.
        EXPECT_TRUE(_geCPUGetWindowsVersion(buffer));
        EXPECT_STREQ(buffer, c.text);
    }

    // With no version answer the call fails and still empties the buffer, overwriting "stale".
    Win32TestSetVersion(nullptr, FALSE);
    GeChar buffer[16] = "stale";
    EXPECT_FALSE(_geCPUGetWindowsVersion(buffer));
    EXPECT_STREQ(buffer, "");
}

} // namespace
