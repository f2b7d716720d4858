// The file-system manager: routing paths by device name, mode texts and the
// access flags they give, the limit of file objects, registration refusals
// and callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/streamtest.h"
#include "tool/fsyst/gefile.h"
#include "tool/fsyst/gtwinfs.h"

namespace {

// A file system that opens nothing real: it records the flags and path of
// each open. The manager frees it with the engine's free.
struct FakeFileSystem
{
    // Kept as the first member, so the manager's GtFileSystem pointer can be cast back to the
    // whole fake.
    GtFileSystem fs;
    // Room for four file objects, so a fake must not be initialized with more than four.
    GtFile files[4];
    GeUInt32 lastFlags;
    char lastPath[512];
};

GtFile *FakeGetFileObject(GtFileSystem *fs, GeUInt32 index)
{
    // Hands out file objects only below the fs's maxNbOpenFiles. Higher indexes get null.
    return index < (GeUInt32)fs->maxNbOpenFiles ? &((FakeFileSystem *)fs)->files[index] : nullptr;
}

GeInt32 FakeOpen(GtFileSystem *fs, GtFile *file, const GeChar *path, GeUInt32 flags)
{
    FakeFileSystem *fake = (FakeFileSystem *)fs;
    fake->lastFlags = flags;
    // Records the path, cut to the buffer, and reports success without touching any real file.
    snprintf(fake->lastPath, sizeof(fake->lastPath), "%s", path);
    file->status = GTFILE_STATUS_READY;
    return GTFS_ERROR_NOERROR;
}

BOOL FakeClose(GtFile *file)
{
    file->status = GTFILE_STATUS_CLOSED;
    return TRUE;
}

FakeFileSystem *MakeFake(const char *name, const char *device, GeInt32 files, GeInt32 *result)
{
    // Allocated zeroed with the engine's allocator, so fields not set here start as null or zero.
    FakeFileSystem *fake = (FakeFileSystem *)GeCalloc(1, sizeof(FakeFileSystem), 0);
    fake->fs.getFileObject = FakeGetFileObject;
    fake->fs.fOpen = FakeOpen;
    fake->fs.fClose = FakeClose;
    // Each file object points back at the fake's fs before _gtFSInit runs.
    for (GtFile &file : fake->files)
        file.fileSystem = &fake->fs;
    *result = _gtFSInit(&fake->fs, files, name, device);
    // The fake is returned even when _gtFSInit refuses it, so the caller can free it.
    return fake;
}

// The callbacks carry no context, so these globals collect what they see. SetUp empties them
// before each test.
std::vector<GeInt32> managerErrors;
std::vector<std::string> registrations;

void RecordManagerError(GeInt32 code)
{
    managerErrors.push_back(code);
}

void RecordRegister(const GeChar *name)
{
    registrations.push_back(std::string("+") + name);
}

void RecordUnregister(const GeChar *name)
{
    registrations.push_back(std::string("-") + name);
}

class FSManagerTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        managerErrors.clear();
        registrations.clear();
        GtFSManagerSetCallBack(GTFSM_CALLBACK_ERROR, RecordManagerError);
    }

    FakeFileSystem *RegisterFake(const char *name, const char *device, GeInt32 files = 4)
    {
        GeInt32 result;
        FakeFileSystem *fake = MakeFake(name, device, files, &result);
        EXPECT_EQ(result, GTFS_ERROR_NOERROR);
        EXPECT_TRUE(GtFSManagerRegister(&fake->fs));
        return fake;
    }
};

TEST_F(FSManagerTest, PathsGoToTheFileSystemOfTheirDevice)
{
    // The default "unc" file system comes from the fixture, as fs. These two fakes add the devices
    // "d:" and "archive:".
    FakeFileSystem *d = RegisterFake("dfs", "d:");
    FakeFileSystem *longName = RegisterFake("lfs", "archive:");
    const std::string longPrefix(300, 'p');
    struct Case
    {
        std::string path;
        GtFileSystem *expected;
    };
    // Device prefixes match regardless of case and must be the whole text before the colon. "dd:",
    // "x:" and paths with no registered device fall back to the fixture's fs.
    const Case cases[] = {
        {"D:textures/a.png", &d->fs},
        {"d:a.png", &d->fs},
        {"ARCHIVE:x", &longName->fs},
        {"a.png", fs},
        {"x:a.png", fs},
        {"./Image/a:b", fs},
        {longPrefix + ":file", fs},       // a long prefix matches no device
        {"dd:a.png", fs},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GtFSManagerGetFileSystemFromFileName(c.path.c_str()), c.expected);
    }

    // The whole path, prefix included, reaches the file system.
    GtFile *file = GeFopen("D:textures/a.png", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(d->lastPath, "D:textures/a.png");
    EXPECT_EQ(GeFclose(file), 0);
}

TEST_F(FSManagerTest, ModeTextsGiveAccessFlags)
{
    FakeFileSystem *fake = RegisterFake("fake", "f:");
    GtFSManagerSetDefaultFileSystem(&fake->fs);
    struct Case
    {
        const char *mode;
        GeUInt32 flags;
    };
    // Each mode text is expected to reach the file system as exactly this flags value. "r" and
    // "rb" give the same flags, but "a" and "ab" do not.
    const Case cases[] = {{"r", 1},  {"rb", 1},  {"r+", 11}, {"rb+", 11}, {"w", 6},
                          {"wb", 6}, {"w+", 7},  {"a", 10},  {"ab", 14},  {"a+", 11}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode);
        GtFile *file = GeFopen("file", c.mode);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(fake->lastFlags, c.flags);
        GeFclose(file);
    }
    // An unknown mode text opens nothing.
    EXPECT_EQ(GeFopen("file", "x"), nullptr);
}

TEST_F(FSManagerTest, FileObjectsRunOut)
{
    FakeFileSystem *fake = RegisterFake("two", "t:", 2);
    GtFile *first = GeFopen("t:1", "rb");
    GtFile *second = GeFopen("t:2", "rb");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // With only two file objects, a third open fails and reports GTFSM_ERROR_NOFREEFILEOBJECT
    // through the error callback.
    EXPECT_EQ(GeFopen("t:3", "rb"), nullptr);
    EXPECT_EQ(managerErrors, std::vector<GeInt32>{GTFSM_ERROR_NOFREEFILEOBJECT});
    EXPECT_EQ(_gtGetFSManager()->lastError, 8u);

    EXPECT_EQ(GeFclose(first), 0);
    // Closing the first file frees its object, and the next open hands out that same object.
    GtFile *third = GeFopen("t:3", "rb");
    EXPECT_EQ(third, first);
    GeFclose(third);
    GeFclose(second);
    EXPECT_EQ(GtFSManagerSyncAllFilesOnFileSystem(&fake->fs), 2);
}

TEST_F(FSManagerTest, RegistrationRefusals)
{
    // The name "unc" is taken by the default file system.
    EXPECT_EQ(GtWinFSystemInit(4, "", "unc"), nullptr);
    EXPECT_EQ(managerErrors, std::vector<GeInt32>{GTFSM_ERROR_FSNAMEINUSE});

    // A name of five characters does not fit the name field.
    EXPECT_EQ(GtWinFSystemInit(4, "n:", "abcde"), nullptr);
    GeInt32 result;
    // The init refused the five-character name, so only the fake itself is freed.
    FakeFileSystem *fake = MakeFake("abcde", "n:", 1, &result);
    EXPECT_EQ(result, GTFS_ERROR_NAMETOOLONG);
    GeFree(fake);

    // A device name in use.
    RegisterFake("dev", "q:");
    // Device names are matched regardless of case, so "Q:" collides with "q:". The refused init
    // still leaves an allocated deviceName, which is freed along with the fake.
    fake = MakeFake("dev2", "Q:", 1, &result);
    EXPECT_EQ(result, GTFS_ERROR_DEVICENAMEINUSE);
    GeFree(fake->fs.deviceName);
    GeFree(fake);
}

TEST_F(FSManagerTest, LimitOfFileSystems)
{
    // Reopens the manager with room for a single file system. The error callback is set again on
    // the new manager.
    GtFSManagerClose();
    ASSERT_TRUE(GtFSManagerOpen(1));
    GtFSManagerSetCallBack(GTFSM_CALLBACK_ERROR, RecordManagerError);
    RegisterFake("one", "1:");
    GeInt32 result;
    FakeFileSystem *fake = MakeFake("two", "2:", 1, &result);
    EXPECT_EQ(result, GTFS_ERROR_MAXFSREACHED);
    EXPECT_EQ(managerErrors, std::vector<GeInt32>{GTFSM_ERROR_MAXFSREACHED});
    GeFree(fake);
}

TEST_F(FSManagerTest, OpeningTwiceIsRefused)
{
    EXPECT_FALSE(GtFSManagerOpen(-1));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GtFSManagerOpen",
                            "The file system manager is already opened"));
    // The manager kept its file system.
    EXPECT_EQ(GtFSManagerGetFileSystemFromName("unc"), fs);
}

TEST_F(FSManagerTest, RegistrationCallbacksAndUnregister)
{
    GeInt32 result;
    FakeFileSystem *fake = MakeFake("cb", "c:", 1, &result);
    GtFileSystemSetCallBack(&fake->fs, GTFS_CALLBACK_REGISTER, RecordRegister);
    GtFileSystemSetCallBack(&fake->fs, GTFS_CALLBACK_UNREGISTER, RecordUnregister);
    // Only the register and unregister callback kinds are accepted; kind 3 is refused.
    EXPECT_FALSE(GtFileSystemSetCallBack(&fake->fs, 3, RecordRegister));
    ASSERT_TRUE(GtFSManagerRegister(&fake->fs));
    GtFSManagerSetDefaultFileSystem(&fake->fs);

    // Unregistering calls the unregister callback, clears the default file system and removes the
    // name. A later lookup of "cb" then reports GTFSM_ERROR_FSNOTFOUND.
    EXPECT_TRUE(GtFSManagerUnregister(&fake->fs));
    EXPECT_EQ(registrations, (std::vector<std::string>{"+cb", "-cb"}));
    EXPECT_EQ(GtFSManagerGetDefaultFileSystem(), nullptr);
    EXPECT_EQ(GtFSManagerGetFileSystemFromName("cb"), nullptr);
    EXPECT_EQ(managerErrors, std::vector<GeInt32>{GTFSM_ERROR_FSNOTFOUND});
}

TEST_F(FSManagerTest, NoFileSystemRegistered)
{
    ASSERT_TRUE(GtFSManagerUnregister(fs));
    // Cleared so the fixture no longer holds the unregistered file system.
    fs = nullptr;
    EXPECT_EQ(GeFopen("a.png", "rb"), nullptr);
    EXPECT_FALSE(GeFexist("a.png"));
    // With nothing registered, routing any path reports a message and fails an assertion on the
    // number of file systems.
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "RoutePath",
                            "There are no file system registered."));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "RoutePath", "fsm.curNbFS > 0"));
}

} // namespace
