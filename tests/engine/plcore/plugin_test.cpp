// The plugin registry: where areas are placed, repeated ids, the order of
// constructors, destructors and copies, guard words, and the reset at term.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/nulldriver.h"
#include "support/reportcapture.h"

namespace {

// Callback names in call order; a global, because the callbacks are plain functions.
std::vector<std::string> calls;
// The N whose constructor fails; -1 means none fails.
int failConstructOf = -1;

// Fills its area with the byte N, so a test can find which constructor wrote where; returning null
// reports failure.
template <int N>
void *Construct(void *object, GeInt32 offset, GeInt32 size)
{
    calls.push_back("construct" + std::to_string(N));
    if (N == failConstructOf)
        return nullptr;
    memset((unsigned char *)object + offset, N, (size_t)size);
    return object;
}

template <int N>
void *Destruct(void *object, GeInt32, GeInt32)
{
    calls.push_back("destruct" + std::to_string(N));
    return object;
}

// Copies only this plugin's area, at the same offset in both objects.
template <int N>
void *Copy(void *dst, const void *src, GeInt32 offset, GeInt32 size)
{
    calls.push_back("copy" + std::to_string(N));
    memcpy((unsigned char *)dst + offset, (const unsigned char *)src + offset, (size_t)size);
    return dst;
}

// The registry module is open between init and open, when plugins register.
class PluginRegistryTest : public ::testing::Test
{
protected:
    // The globals are shared by all tests, so each test starts them fresh.
    void SetUp() override
    {
        TakeError();
        calls.clear();
        failConstructOf = -1;
        // Only init, not open, so registries still accept plugins; the flags come from the
        // subclass hook.
        ASSERT_TRUE(GeEngineInit(nullptr, InitFlags(), 0));
        // Drops whatever init reported, so tests see only their own reports.
        reports.Clear();
    }
    void TearDown() override { EXPECT_TRUE(GeEngineTerm()); }
    virtual GeUInt32 InitFlags() const { return 0; }

    // Five 4-byte areas with ids 1 to 5, each with its own numbered callbacks.
    void RegisterFive(GePluginRegistry *reg)
    {
        EXPECT_GE(_gePluginRegistryAddPlugin(reg, 4, 0x1, Construct<1>, Destruct<1>, Copy<1>), 0);
        EXPECT_GE(_gePluginRegistryAddPlugin(reg, 4, 0x2, Construct<2>, Destruct<2>, Copy<2>), 0);
        EXPECT_GE(_gePluginRegistryAddPlugin(reg, 4, 0x3, Construct<3>, Destruct<3>, Copy<3>), 0);
        EXPECT_GE(_gePluginRegistryAddPlugin(reg, 4, 0x4, Construct<4>, Destruct<4>, Copy<4>), 0);
        EXPECT_GE(_gePluginRegistryAddPlugin(reg, 4, 0x5, Construct<5>, Destruct<5>, Copy<5>), 0);
    }

    // Registries live in the fixture: term, in TearDown, still resets them.
    GePluginRegistry *NewRegistry(GeInt32 baseSize)
    {
        // Freed in the destructor, which runs after TearDown, so the registry is still alive when
        // term resets it.
        registries.push_back(new GePluginRegistry(GEPLUGINREGISTRYINIT(baseSize)));
        return registries.back();
    }
    ~PluginRegistryTest() override
    {
        for (GePluginRegistry *reg : registries)
            delete reg;
    }

    std::vector<GePluginRegistry *> registries;
    ScopedNullDriver driver;
    ReportCapture reports;
};

TEST_F(PluginRegistryTest, AreasTakeTheirGuardsAndStartOnEightByteBoundaries)
{
    struct Case
    {
        GeInt32 base;
        GeInt32 size;
        GeInt32 offset;
        GeInt32 newObjectSize;
    };
    // A base of 4 past a multiple of 8 needs no padding before the guard.
    const Case cases[] = {{12, 0, 16, 20}, {12, 5, 16, 28}, {16, 0, 24, 28},
                          {16, 8, 24, 36}, {20, 1, 24, 32}};
    for (const Case &c : cases)
    {
        GePluginRegistry &reg = *NewRegistry(c.base);
        EXPECT_EQ(_gePluginRegistryAddPlugin(&reg, c.size, 0x120, nullptr, nullptr, nullptr),
                  c.offset);
        EXPECT_EQ(reg.objectSize, c.newObjectSize);
        EXPECT_EQ(reg.baseObjectSize, c.base);
    }

    // Zero bytes, then five: offsets 4 and 12 past the old size, 8 and 16 bytes taken.
    GePluginRegistry &reg = *NewRegistry(12);
    EXPECT_EQ(_gePluginRegistryAddPlugin(&reg, 0, 0x121, nullptr, nullptr, nullptr), 16);
    EXPECT_EQ(reg.objectSize, 20);
    EXPECT_EQ(_gePluginRegistryAddPlugin(&reg, 5, 0x122, nullptr, nullptr, nullptr), 24);
    EXPECT_EQ(reg.objectSize, 36);
    EXPECT_EQ(_gePluginRegistryGetPluginOffset(&reg, 0x122), 24);
    // An id that was never registered gives -1.
    EXPECT_EQ(_gePluginRegistryGetPluginOffset(&reg, 0x123), -1);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(PluginRegistryTest, ARepeatedIdIsReportedAndAnsweredWithTheFirstOffset)
{
    GePluginRegistry &reg = *NewRegistry(12);
    GeInt32 offset = _gePluginRegistryAddPlugin(&reg, 8, 0x420, nullptr, nullptr, nullptr);
    GeInt32 size = reg.objectSize;
    // The same or a smaller size gets the first offset back and the object does not grow.
    EXPECT_EQ(_gePluginRegistryAddPlugin(&reg, 8, 0x420, nullptr, nullptr, nullptr), offset);
    EXPECT_EQ(_gePluginRegistryAddPlugin(&reg, 2, 0x420, nullptr, nullptr, nullptr), offset);
    EXPECT_EQ(reg.objectSize, size);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_gePluginRegistryAddPlugin",
                            "Plugin ,Vendor ID = 0x04, Object ID = 0x20, already registered.\n"));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "_gePluginRegistryAddPlugin",
                            "E_GE_PLUGININIT : Plugin has already been initialized"));
    EXPECT_EQ(TakeError().errorCode, E_GE_PLUGININIT);
}

TEST_F(PluginRegistryTest, ARepeatedIdAskingForMoreRoomIsRefused)
{
    GePluginRegistry &reg = *NewRegistry(12);
    _gePluginRegistryAddPlugin(&reg, 8, 0x420, nullptr, nullptr, nullptr);
    GeInt32 size = reg.objectSize;
    // Asking for more than the 8 bytes first registered gives -1 and the object does not grow.
    EXPECT_EQ(_gePluginRegistryAddPlugin(&reg, 9, 0x420, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(reg.objectSize, size);
    EXPECT_EQ(TakeError().errorCode, E_GE_PLUGININIT);
}

TEST_F(PluginRegistryTest, NegativeAndOversizedAreasAreRefused)
{
    GePluginRegistry &reg = *NewRegistry(12);
    EXPECT_EQ(_gePluginRegistryAddPlugin(&reg, -1, 0x1, nullptr, nullptr, nullptr), -1);
    // A negative size fires an assert as well as giving -1.
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_gePluginRegistryAddPlugin", "size >= 0"));
    // A size this large is refused; the checks below show nothing was added.
    EXPECT_EQ(_gePluginRegistryAddPlugin(&reg, INT32_MAX, 0x2, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(reg.objectSize, 12);
    EXPECT_EQ(reg.firstRegEntry, nullptr);
}

TEST_F(PluginRegistryTest, StaticSizeLimitsRegistration)
{
    GePluginRegistry &reg = *NewRegistry(12);
    EXPECT_TRUE(_gePluginRegistrySetStaticPluginsSize(&reg, 16));
    EXPECT_TRUE(reg.staticAlloc);
    // Base 12 plus the static 16 gives 28.
    EXPECT_EQ(reg.maxObjectSize, 28);
    // Guard at 12, area 16 to 24 and trailing guard to 28 fill the limit exactly.
    EXPECT_EQ(_gePluginRegistryAddPlugin(&reg, 8, 0x1, nullptr, nullptr, nullptr), 16);
    // Another 4-byte area would pass 28, so it is refused.
    EXPECT_EQ(_gePluginRegistryAddPlugin(&reg, 4, 0x2, nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(reports.All().empty()) << "the limit refuses silently";
    // The static size can no longer be changed once a plugin is registered.
    EXPECT_FALSE(_gePluginRegistrySetStaticPluginsSize(&reg, 64)) << "plugins are registered";
}

TEST_F(PluginRegistryTest, CallbacksRunInRegistrationOrderAndDestructorsInReverse)
{
    GePluginRegistry &reg = *NewRegistry(12);
    RegisterFive(&reg);
    alignas(16) unsigned char a[128];
    alignas(16) unsigned char b[128];
    // Both buffers must hold the whole object with its guards.
    ASSERT_LE(reg.objectSize, (GeInt32)sizeof(a));

    // On success InitObject returns the registry.
    EXPECT_EQ(_gePluginRegistryInitObject(&reg, a), &reg);
    EXPECT_EQ(_gePluginRegistryInitObject(&reg, b), &reg);
    EXPECT_TRUE(_gePluginRegistryValidateObject(&reg, a));
    GeInt32 third = _gePluginRegistryGetPluginOffset(&reg, 0x3);
    // Construct<3> filled plugin 3's area with the byte 3.
    EXPECT_EQ(a[third], 3);
    a[third] = 42;
    // Cleared so that only the copy and destroy calls are logged.
    calls.clear();
    EXPECT_EQ(_gePluginRegistryCopyObject(&reg, b, a), &reg);
    EXPECT_EQ(b[third], 42);
    EXPECT_EQ(_gePluginRegistryDeInitObject(&reg, a), &reg);
    // Copies run in registration order, destructors in reverse.
    EXPECT_EQ(calls, (std::vector<std::string>{"copy1", "copy2", "copy3", "copy4", "copy5",
                                               "destruct5", "destruct4", "destruct3",
                                               "destruct2", "destruct1"}));
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(PluginRegistryTest, AFailingConstructorUnwindsTheOnesBeforeIt)
{
    GePluginRegistry &reg = *NewRegistry(12);
    RegisterFive(&reg);
    alignas(16) unsigned char object[128];
    failConstructOf = 3;
    // Constructor 3 fails: 4 and 5 never run, 3 is not destroyed, and 2 then 1 are destroyed.
    EXPECT_EQ(_gePluginRegistryInitObject(&reg, object), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"construct1", "construct2", "construct3",
                                               "destruct2", "destruct1"}));
}

TEST_F(PluginRegistryTest, GuardsCatchWritesPastTheRoundedArea)
{
    GePluginRegistry &reg = *NewRegistry(12);
    // 5 bytes round up to 8, so the trailing guard starts at offset + 8.
    GeInt32 offset = _gePluginRegistryAddPlugin(&reg, 5, 0x7, nullptr, nullptr, nullptr);
    alignas(16) unsigned char object[64];
    alignas(16) unsigned char copy[64];
    _gePluginRegistryInitObject(&reg, object);
    _gePluginRegistryInitObject(&reg, copy);

    object[offset + 5] = 0; // inside the rounding: not detected
    EXPECT_TRUE(_gePluginRegistryValidateObject(&reg, object));
    object[offset + 8] = 0; // the trailing guard
    EXPECT_FALSE(_gePluginRegistryValidateObject(&reg, object));

    // A corrupt source is reported twice: before the copy and again after it.
    _gePluginRegistryCopyObject(&reg, copy, object);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              (std::vector<std::string>{"Source object plugin memory is corrupt at copy",
                                        "Source object plugin memory has become corrupt "
                                        "during copy"}));
    reports.Clear();
    _gePluginRegistryDeInitObject(&reg, object);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_gePluginRegistryDeInitObject",
                            "Object plugin memory is corrupt at destruction"));

    object[offset - 4] = 0; // the leading guard
    // Writing the guard codes again repairs the leading guard, so validation passes.
    _gePluginRegistryPlaceValidationCodes(&reg, object);
    EXPECT_TRUE(_gePluginRegistryValidateObject(&reg, object));
}

void *Overrun(void *object, GeInt32 offset, GeInt32 size)
{
    // Writes 4 bytes past the area; for the 8-byte area below that is the whole trailing guard.
    memset((unsigned char *)object + offset, 0, (size_t)size + 4);
    return object;
}

TEST_F(PluginRegistryTest, AConstructorThatOverrunsItsAreaIsReported)
{
    GePluginRegistry &reg = *NewRegistry(12);
    _gePluginRegistryAddPlugin(&reg, 8, 0x7, Overrun, nullptr, nullptr);
    alignas(16) unsigned char object[64];
    // Construction still succeeds; the overrun only produces a message.
    EXPECT_EQ(_gePluginRegistryInitObject(&reg, object), &reg);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_gePluginRegistryInitObject",
                            "Object plugin memory has become corrupt during construction"));
}

// A registry outside the fixture, to show that term resets any registry that has plugins.
GePluginRegistry termRegistry = GEPLUGINREGISTRYINIT(12);

TEST_F(PluginRegistryTest, TermReturnsEveryRegistryToItsBaseSize)
{
    _gePluginRegistryAddPlugin(&termRegistry, 16, 0x9, nullptr, nullptr, nullptr);
    // Term runs inside the test; the init below gives TearDown's term an engine to close.
    ASSERT_TRUE(GeEngineTerm());
    EXPECT_EQ(termRegistry.objectSize, 12);
    EXPECT_EQ(termRegistry.firstRegEntry, nullptr);
    EXPECT_EQ(termRegistry.lastRegEntry, nullptr);
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    // After the reset the same id registers again at the first offset.
    EXPECT_EQ(_gePluginRegistryAddPlugin(&termRegistry, 16, 0x9, nullptr, nullptr, nullptr), 16)
        << "registers again after a new init";
}

class PluginRegistryNoFreeListTest : public PluginRegistryTest
{
protected:
    // Starts the engine without free lists, so registry entries come from the heap.
    GeUInt32 InitFlags() const override { return geENGINEINITNOFREELISTS; }
};

TEST_F(PluginRegistryNoFreeListTest, EntriesAreHeapBlocksAndTermReturnsThem)
{
    GePluginRegistry &first = *NewRegistry(12);
    GePluginRegistry &second = *NewRegistry(20);
    RegisterFive(&first);
    _gePluginRegistryAddPlugin(&second, 4, 0x1, nullptr, nullptr, nullptr);
    ASSERT_TRUE(GeEngineTerm());
    EXPECT_EQ(first.objectSize, 12);
    EXPECT_EQ(first.firstRegEntry, nullptr);
    EXPECT_EQ(second.objectSize, 20);
    // Same flags as SetUp, so TearDown's term closes a matching engine.
    ASSERT_TRUE(GeEngineInit(nullptr, geENGINEINITNOFREELISTS, 0));
}

} // namespace
