// Engine lifecycle on the null driver: init, open, start, stop, close, term,
// the order of module opens and closes, the requests sent to the driver, and
// the refusals of each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/d3d9/d3d9device.h"
#include "gecamera.h"
#include "geframe.h"
#include "geimage.h"
#include "geraster.h"
#include "getexture.h"
#include "pipe/p2/geim3d.h"
#include "pipe/p2/gepipeline.h"
#include "plcore/gechunkgroup.h"
#include "plcore/gecolor.h"
#include "plcore/gematrix.h"
#include "plcore/geresource.h"
#include "plcore/gestream.h"
#include "plcore/gevector.h"
#include "support/enginefixture.h"

namespace {

// Test modules record their opens and closes by name.
std::vector<std::string> events;
// Plugin 1's open sets this from the core modules' instance counts at that moment.
bool coreModulesOpenAtTestOpen = false;
// This names the test plugin whose open fails. -1 matches none of 1, 2 and 3, so by default every
// open succeeds.
int failOpenOf = -1;

// These are the thirteen core modules. Each one's numInstances is 1 while open and 0 once closed.
const GeModuleInfo *CoreModuleInfos[] = {&vectorModule, &colorModule,   &matrixModule,
                                         &frameModule,  &streamModule,  &cameraModule,
                                         &imageModule,  &rasterModule,  &textureModule,
                                         &pipelineModule, &chunkGroupModule, &im3DModule,
                                         &resourcesModule};

// Returns true only if every core module has exactly one instance.
bool AllCoreModulesOpen()
{
    for (const GeModuleInfo *info : CoreModuleInfos)
        if (info->numInstances != 1)
            return false;
    return true;
}

// One instantiation per N gives each registered plugin its own function, so the events show which
// plugin ran.
template <int N>
void *TestOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    events.push_back("open" + std::to_string(N));
    // Plugin 1 is the first test plugin to open, so this records whether the core modules were
    // open before any test plugin.
    if (N == 1)
        coreModulesOpenAtTestOpen = AllCoreModulesOpen();
    // A null return makes the engine's start fail at this plugin.
    return N == failOpenOf ? nullptr : instance;
}

template <int N>
void *TestClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    events.push_back("close" + std::to_string(N));
    return instance;
}

// Each test plugin asks for a 4-byte block, and a non-negative result is its offset. They register
// in order 1, 2, 3, which sets their open order.
void RegisterTestModules()
{
    EXPECT_GE(GeEngineRegisterPlugin(4, 0xFF01, TestOpen<1>, TestClose<1>), 0);
    EXPECT_GE(GeEngineRegisterPlugin(4, 0xFF02, TestOpen<2>, TestClose<2>), 0);
    EXPECT_GE(GeEngineRegisterPlugin(4, 0xFF03, TestOpen<3>, TestClose<3>), 0);
}

class LifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These globals persist from test to test, so each test resets them.
        events.clear();
        coreModulesOpenAtTestOpen = false;
        failOpenOf = -1;
        TakeError(); // an error left by an earlier test
    }
    void TearDown() override
    {
        // Unwinds from whatever state the test left. The checks follow one another, so a started
        // engine goes all the way down to idle. Each fail flag is cleared first so that step can
        // succeed.
        if (GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED)
        {
            NullDriverConfig().failStop = false;
            GeEngineStop();
        }
        if (GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED)
        {
            NullDriverConfig().failClose = false;
            GeEngineClose();
        }
        if (GESRCGLOBAL(engineStatus) == geENGINESTATUSINITED)
        {
            GeEngineTerm();
        }
        EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSIDLE);
    }

    BOOL Open()
    {
        // Only the first member is given, as null. The rest are zero-initialised.
        GeEngineOpenParams params = {nullptr};
        return GeEngineOpen(&params);
    }

    // Installs the null driver for the fixture's lifetime. The DriverTest below shows the Direct3D
    // 9 driver back once the scope ends.
    ScopedNullDriver driver;
    ReportCapture reports;
};

TEST_F(LifecycleTest, RunsTwiceInOneProcessWithModulesInOrder)
{
    // Two full rounds show that the engine can init again after term within one process, with the
    // same events and requests.
    for (int round = 0; round < 2; round++)
    {
        events.clear();
        NullDriverRequests().clear();
        ASSERT_TRUE(GeEngineInit(nullptr, 0, 2u << 20));
        EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSINITED);
        RegisterTestModules();
        ASSERT_TRUE(Open());
        EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSOPENED);
        EXPECT_EQ(_geGetNumEngineInstances(), 1);
        // The core modules open at start, not at open.
        EXPECT_FALSE(AllCoreModulesOpen());
        ASSERT_TRUE(GeEngineStart());
        EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSSTARTED);
        EXPECT_TRUE(AllCoreModulesOpen());
        EXPECT_TRUE(coreModulesOpenAtTestOpen) << "core modules open before later plugins";
        // Init's third argument, 2 MiB here, is stored as the arena size.
        EXPECT_EQ(GESRCGLOBAL(arenaSize), 2u << 20);
        ASSERT_TRUE(GeEngineStop());
        EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSOPENED);
        for (const GeModuleInfo *info : CoreModuleInfos)
            EXPECT_EQ(info->numInstances, 0);
        ASSERT_TRUE(GeEngineClose());
        EXPECT_EQ(_geGetNumEngineInstances(), 0);
        ASSERT_TRUE(GeEngineTerm());
        EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSIDLE);

        // Plugins open in registration order and close in reverse.
        EXPECT_EQ(events, (std::vector<std::string>{"open1", "open2", "open3", "close3",
                                                    "close2", "close1"}));
        // register, open, standard functions; start, finish start (declined:
        // core default); begin stop (declined), stop; close.
        EXPECT_EQ(NullDriverRequests(), (std::vector<GeInt32>{4, 0, 11, 2, 17, 18, 3, 1}));
    }
    // Any report other than a MESSAGE fails the test.
    for (const CapturedReport &report : reports.All())
        if (report.type != geDEBUGMESSAGETYPEMESSAGE)
            ADD_FAILURE() << "unexpected report: " << report.text;
}

TEST_F(LifecycleTest, StartAppliesTheDeviceGammaToImages)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    // This is set on the null driver's device before open, and start applies it to the image
    // module.
    NullDriverDevice()->gammaValue = 2.0f;
    ASSERT_TRUE(Open());
    ASSERT_TRUE(GeEngineStart());
    EXPECT_EQ(GeImageGetGamma(), 2.0f);
    // The values fit 255·(i/255)^(1/gamma). For i = 64, sqrt(64·255) ≈ 127.7, which rounds to 128.
    // The inverse gives 128²/255 ≈ 64.3, which rounds to 64.
    EXPECT_EQ(GEIMAGEGLOBAL(gammaTable)[64], 128);
    EXPECT_EQ(GEIMAGEGLOBAL(invGammaTable)[128], 64);
    // The ends of the table stay fixed at 0 and 255.
    EXPECT_EQ(GEIMAGEGLOBAL(gammaTable)[0], 0);
    EXPECT_EQ(GEIMAGEGLOBAL(gammaTable)[255], 255);

    ASSERT_TRUE(GeImageSetGamma(1.0f));
    // Gamma 1 makes both tables the identity.
    for (int i = 0; i < 256; i++)
    {
        EXPECT_EQ(GEIMAGEGLOBAL(gammaTable)[i], i);
        EXPECT_EQ(GEIMAGEGLOBAL(invGammaTable)[i], i);
    }
    // Gamma 0 is refused, and the previous gamma of 1 stays.
    EXPECT_FALSE(GeImageSetGamma(0.0f));
    EXPECT_EQ(GeImageGetGamma(), 1.0f);
}

TEST_F(LifecycleTest, CoreModulesTakeBlocksInRegistrationOrder)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    const GeUInt32 order[] = {geID_ERRORMODULE,   geID_VECTORMODULE,  geID_COLORMODULE,
                              geID_MATRIXMODULE,  geID_FRAMEMODULE,   geID_STREAMMODULE,
                              geID_CAMERAMODULE,  geID_IMAGEMODULE,   geID_RASTERMODULE,
                              geID_TEXTUREMODULE, geID_PIPEMODULE,    geID_CHUNKGROUPMODULE,
                              geID_IMMEDIATEMODULE, geID_RESOURCESMODULE};
    // The first block lies past the globals plus at least one 4-byte word.
    EXPECT_GE(GeEngineGetPluginOffset(geID_ERRORMODULE), (GeInt32)sizeof(GeGlobals) + 4);
    for (size_t i = 0; i < sizeof(order) / sizeof(order[0]); i++)
        EXPECT_EQ(GeEngineGetPluginOffset(order[i]) % 8, 0) << "blocks can hold pointers";
    // Each block lies above the one registered before it, so offsets rise in registration order.
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); i++)
        EXPECT_GT(GeEngineGetPluginOffset(order[i]), GeEngineGetPluginOffset(order[i - 1]))
            << std::hex << order[i];
    // The colour module has no block, only its two guard words.
    EXPECT_EQ(GeEngineGetPluginOffset(geID_MATRIXMODULE) - GeEngineGetPluginOffset(geID_COLORMODULE),
              8);
    // An id that was never registered gives -1.
    EXPECT_EQ(GeEngineGetPluginOffset(0x4FF), -1);
}

TEST_F(LifecycleTest, OpenBeforeInitIsRefusedWithBadEngineState)
{
    EXPECT_FALSE(Open());
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeEngineOpen",
                            "E_GE_BADENGINESTATE : Engine in incorrect state for this operation"));
    GeError error = TakeError();
    // The refusal's error carries plugin id 0, and no request reaches the driver.
    EXPECT_EQ(error.pluginID, 0);
    EXPECT_EQ(error.errorCode, E_GE_BADENGINESTATE);
    EXPECT_TRUE(NullDriverRequests().empty());
}

TEST_F(LifecycleTest, OpenWithoutParametersIsRefused)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    // Null parameters are refused with E_GE_NULLP, and the engine stays inited.
    EXPECT_FALSE(GeEngineOpen(nullptr));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GeEngineOpen",
                            "E_GE_NULLP : NULL pointer passed to library routine"));
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSINITED);
}

TEST_F(LifecycleTest, InitAgainIsRefusedInEveryLaterState)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 1u << 20));
    // Every later Init is refused, whatever its size, and the first arena size stays.
    EXPECT_FALSE(GeEngineInit(nullptr, 0, 9));
    ASSERT_TRUE(Open());
    EXPECT_FALSE(GeEngineInit(nullptr, 0, 9));
    ASSERT_TRUE(GeEngineStart());
    EXPECT_FALSE(GeEngineInit(nullptr, 0, 9));
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSSTARTED);
    EXPECT_EQ(GESRCGLOBAL(arenaSize), 1u << 20);
}

TEST_F(LifecycleTest, TermIsRefusedWhileOpenedAndWhenIdle)
{
    EXPECT_FALSE(GeEngineTerm()) << "nothing to terminate";
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(Open());
    // Term is refused while opened, and the state does not change.
    EXPECT_FALSE(GeEngineTerm());
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSOPENED);
    ASSERT_TRUE(GeEngineClose());
    EXPECT_TRUE(GeEngineTerm());
    EXPECT_FALSE(GeEngineTerm()) << "a second term closes nothing twice";
}

TEST_F(LifecycleTest, FailedDriverOpenKeepsTheRegisteredDeviceBlock)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    // The driver's open request fails. The engine stays inited with no instance, yet the device
    // block's request function is still the null driver's.
    NullDriverConfig().failOpen = true;
    EXPECT_FALSE(Open());
    EXPECT_EQ(_geGetNumEngineInstances(), 0);
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSINITED);
    EXPECT_EQ(GESRCGLOBAL(dOpenDevice).fpSystemRequest, NullDriverSystem);
    // Request code 0x0 is the open request, the second in the sequence checked in the first
    // lifecycle test.
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "_geDeviceSystemRequest",
                            "E_GE_SYSTEMREQUEST : A system request call has failed, request "
                            "code : 0x0"));
    // With the failure cleared, open works without a new init.
    NullDriverConfig().failOpen = false;
    EXPECT_TRUE(Open());
}

TEST(DriverTest, TheDirect3D9DriverIsInstalledByDefault)
{
    // The Direct3D 9 driver is the default, and ScopedNullDriver swaps it out only for its own
    // scope.
    EXPECT_EQ(_geDriverGetInstalled(), &geD3D9DriverEntry);
    {
        ScopedNullDriver driver;
        EXPECT_NE(_geDriverGetInstalled(), &geD3D9DriverEntry);
    }
    EXPECT_EQ(_geDriverGetInstalled(), &geD3D9DriverEntry);
}

TEST_F(LifecycleTest, WithoutADriverInitWorksAndOpenFailsQuietly)
{
    // No driver is installed at all.
    _geDriverInstall(nullptr);
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    // Reports made during init are dropped, so the check sees only those from open.
    reports.Clear();
    EXPECT_FALSE(Open());
    EXPECT_TRUE(reports.All().empty());
    // Open fails without any report and without recording an error.
    EXPECT_EQ(TakeError().errorCode, E_GE_NOERROR);
}

TEST_F(LifecycleTest, DriverAttachFailureUndoesInit)
{
    // The driver's plugin registration is made to fail inside init, and init is refused.
    NullDriverConfig().failRegisterPlugin = true;
    EXPECT_FALSE(GeEngineInit(nullptr, 0, 0));
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSIDLE);
    NullDriverConfig().failRegisterPlugin = false;
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    // The first block starts just past the globals again, so no registration from the failed init
    // stayed in the registry.
    GeInt32 firstOffset = GeEngineGetPluginOffset(geID_ERRORMODULE);
    EXPECT_GE(firstOffset, (GeInt32)sizeof(GeGlobals) + 4);
    EXPECT_LE(firstOffset, (GeInt32)sizeof(GeGlobals) + 8)
        << "the registry was emptied by the failed init";
}

TEST_F(LifecycleTest, ModuleOpenFailureClosesEarlierModulesAndStopsTheDriver)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    RegisterTestModules();
    ASSERT_TRUE(Open());
    // This is set after Open, so only start's plugin opens meet it.
    failOpenOf = 3;
    NullDriverRequests().clear();
    EXPECT_FALSE(GeEngineStart());
    // Plugin 3's open failed, so it gets no close, while 2 and 1 close in reverse order.
    EXPECT_EQ(events, (std::vector<std::string>{"open1", "open2", "open3", "close2", "close1"}));
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSOPENED);
    EXPECT_FALSE(AllCoreModulesOpen());
    // After the start request 2, the failure sends the stop request 3, so the driver is stopped
    // again.
    EXPECT_EQ(NullDriverRequests(), (std::vector<GeInt32>{2, 3}));

    failOpenOf = -1;
    events.clear();
    // The engine is left opened, so start can simply be retried.
    EXPECT_TRUE(GeEngineStart()) << "a later start works";
}

TEST_F(LifecycleTest, DriverStartFailureOpensNoModule)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    RegisterTestModules();
    ASSERT_TRUE(Open());
    NullDriverConfig().failStart = true;
    EXPECT_FALSE(GeEngineStart());
    // The driver's start comes before any module open, so no event is recorded.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSOPENED);
}

TEST_F(LifecycleTest, FailedDriverStopStillLeavesTheModulesClosedAndTheEngineOpened)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(Open());
    ASSERT_TRUE(GeEngineStart());
    NullDriverConfig().failStop = true;
    // A failing driver stop still closes every core module, and the engine drops back to opened.
    EXPECT_FALSE(GeEngineStop());
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSOPENED);
    for (const GeModuleInfo *info : CoreModuleInfos)
        EXPECT_EQ(info->numInstances, 0);
}

TEST_F(LifecycleTest, FailedDriverCloseChangesNothing)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(Open());
    NullDriverConfig().failClose = true;
    // Close failing in the driver leaves the state and the instance count as they were.
    EXPECT_FALSE(GeEngineClose());
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSOPENED);
    EXPECT_EQ(_geGetNumEngineInstances(), 1);
}

TEST_F(LifecycleTest, StepsOutOfOrderAreAssertedAndRefused)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    EXPECT_FALSE(GeEngineStart());
    EXPECT_FALSE(GeEngineStop());
    EXPECT_FALSE(GeEngineClose());
    // Each refusal asserts the state it requires, and the report carries the condition's text.
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT),
              (std::vector<std::string>{"GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED",
                                        "GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED",
                                        "GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED"}));
    ASSERT_TRUE(Open());
    ASSERT_TRUE(GeEngineStart());
    // Close is refused while started, because the modules are still open.
    EXPECT_FALSE(GeEngineClose()) << "modules are still open";
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSSTARTED);
}

TEST_F(LifecycleTest, PluginsCannotRegisterWhileAnInstanceIsOpen)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(Open());
    reports.Clear();
    // Registering while an instance is opened returns -1. It gives both an assertion and an
    // E_GE_PLUGININIT error.
    EXPECT_EQ(GeEngineRegisterPlugin(4, 0xFF10, nullptr, nullptr), -1);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeEngineRegisterPlugin",
                            "engineInstancesOpened == 0"));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "_gePluginRegistryAddPlugin",
                            "E_GE_PLUGININIT : Plugin has already been initialized"));
    EXPECT_EQ(TakeError().errorCode, E_GE_PLUGININIT);
}

TEST_F(LifecycleTest, NegativePluginSizeIsRefused)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    // A negative size is refused, and the id is left unregistered.
    EXPECT_EQ(GeEngineRegisterPlugin(-4, 0xFF11, nullptr, nullptr), -1);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeEngineRegisterPlugin", "size >= 0"));
    EXPECT_EQ(GeEngineGetPluginOffset(0xFF11), -1);
}

TEST_F(LifecycleTest, HandlerInstalledWhileOpenSurvivesClose)
{
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(Open());
    GeDebugHandler installed = GESRCGLOBAL(debugHandler);
    ASSERT_TRUE(GeEngineClose());
    // Closing leaves the installed debug handler in place.
    EXPECT_EQ(GESRCGLOBAL(debugHandler), installed);
    EXPECT_EQ(GESRCGLOBAL(dOpenDevice).fpSystemRequest, NullDriverSystem)
        << "the static block keeps the device block from close to the next open";
}

// Queries answered by the core's defaults when the driver declines them.
class DeviceQueryTest : public EngineTest
{
};

TEST_F(DeviceQueryTest, SubSystemDefaults)
{
    // The null driver declines these queries, so the core's defaults answer: one sub-system, with
    // index 0 current, and no report.
    EXPECT_EQ(GeEngineGetNumSubSystems(), 1);
    GeSubSystemInfo info;
    ASSERT_EQ(GeEngineGetSubSystemInfo(&info, 0), &info);
    EXPECT_STREQ(info.name, "Only rendering sub system");
    EXPECT_EQ(GeEngineGetCurrentSubSystem(), 0);
    EXPECT_TRUE(reports.All().empty());

    // Index 1 has no default, so the declined request is reported with its code, and the error
    // names the core plugin.
    EXPECT_EQ(GeEngineGetSubSystemInfo(&info, 1), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "_geDeviceSystemRequest",
                            "E_GE_SYSTEMREQUEST : A system request call has failed, request "
                            "code : 0xe"));
    GeError error = TakeError();
    EXPECT_EQ(error.pluginID, geCOREPLUGINID);
    EXPECT_EQ(error.errorCode, E_GE_SYSTEMREQUEST);
}

TEST_F(DeviceQueryTest, SubSystemAndModeCanOnlyBeChosenBeforeStart)
{
    NullDriverRequests().clear();
    // While started, both calls are refused by assertion before any request reaches the driver.
    EXPECT_FALSE(GeEngineSetSubSystem(0));
    EXPECT_FALSE(GeEngineSetVideoMode(0));
    EXPECT_TRUE(NullDriverRequests().empty());
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT),
              (std::vector<std::string>{"GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED",
                                        "GESRCGLOBAL(engineStatus) == geENGINESTATUSOPENED"}));
    ASSERT_TRUE(GeEngineStop());
    EXPECT_TRUE(GeEngineSetSubSystem(0)) << "the core's default for index 0";
    // Only index 0 has a core default.
    EXPECT_FALSE(GeEngineSetSubSystem(1));
    EXPECT_FALSE(GeEngineSetVideoMode(0)) << "declined, no default";
}

TEST_F(DeviceQueryTest, DeclinedRequestsWithoutDefaultFail)
{
    GeVideoMode mode;
    // Each of the six declined queries has no default. Each returns -1, null or FALSE and reports
    // one error.
    EXPECT_EQ(GeEngineGetNumVideoModes(), -1);
    EXPECT_EQ(GeEngineGetVideoModeInfo(&mode, 0), nullptr);
    EXPECT_EQ(GeEngineGetCurrentVideoMode(), -1);
    EXPECT_EQ(GeEngineGetTextureMemorySize(), -1);
    EXPECT_EQ(GeEngineGetMaxTextureSize(), -1);
    EXPECT_FALSE(GeEngineSetFocus(TRUE));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR).size(), 6u);
    EXPECT_EQ(GeEngineGetMetrics(), nullptr);
    EXPECT_EQ(GeEngineGetVersion(), 0x37002);
}

} // namespace
