// file_test.cpp - files through the Win32 calls in a scratch folder: round
// trips through backslash and mixed-case paths, creation rules, positions,
// overlapped transfers, attributes, the working folder and the platform's
// error codes.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/path.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// Each test runs with the process's working folder moved into a fresh folder under /tmp that holds
// Data, sound and sound/effect, so relative Win32 paths resolve against that folder.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Win32TestReset();
        char pattern[] = "/tmp/win32-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous = here;
        ASSERT_EQ(chdir(root.c_str()), 0);
        ASSERT_EQ(mkdir("Data", 0755), 0);
        ASSERT_EQ(mkdir("sound", 0755), 0);
        ASSERT_EQ(mkdir("sound/effect", 0755), 0);
    }

    void TearDown() override
    {
        // The old working folder is restored before the scratch tree is deleted, so the process is
        // not left inside a removed folder.
        ASSERT_EQ(chdir(previous.c_str()), 0);
        std::string command = "rm -rf '" + root + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        Win32TestReset();
    }

    // Reads with the C library, not the Win32 layer, so it shows what actually reached the disk. A
    // missing file yields "<missing>", which matches none of the contents expected here.
    static std::string Slurp(const char *hostPath)
    {
        std::string text;
        FILE *f = fopen(hostPath, "rb");
        if (!f)
            return "<missing>";
        int c;
        while ((c = fgetc(f)) != EOF)
            text += (char)c;
        fclose(f);
        return text;
    }

    static HANDLE OpenForReading(const char *path)
    {
        // Every read-only open in these tests goes through here. OPEN_EXISTING means a missing
        // file is reported as an error, not created.
        return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, NULL);
    }

    std::string root;
    std::string previous;
};

TEST_F(FileTest, WrittenFilesReadBackThroughAnySpellingOfTheirPath)
{
    // Created through backslashes and mixed case, then checked on disk as Data/Map01.Dat: the
    // existing Data folder is matched, and the new file keeps the case it was given.
    HANDLE out = CreateFileA(".\\Data\\Map01.Dat", GENERIC_WRITE, FILE_SHARE_WRITE, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(out, "5\n1 2 3\n", 8, &written, NULL));
    EXPECT_EQ(written, 8u);
    EXPECT_TRUE(FlushFileBuffers(out));
    EXPECT_TRUE(CloseHandle(out));
    EXPECT_EQ(Slurp("Data/Map01.Dat"), "5\n1 2 3\n");

    // The spellings differ in case, separators or a "." part, and the absolute one joins the host
    // root to backslash parts. All of them must reach the same file.
    std::string absolute = root + "\\data\\MAP01.dat";
    const char *spellings[] = {".\\Data\\Map01.Dat", "./data/map01.dat", "DATA\\MAP01.DAT", "Data/./Map01.dat",
                               absolute.c_str()};
    for (const char *path : spellings) {
        HANDLE in = OpenForReading(path);
        ASSERT_NE(in, INVALID_HANDLE_VALUE) << path;
        // The buffer holds 16 bytes, more than the 8 in the file, so the first read returns short
        // with read set to 8.
        char buffer[16] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(in, buffer, sizeof buffer, &read, NULL)) << path;
        EXPECT_EQ(std::string(buffer, read), "5\n1 2 3\n") << path;
        // At the end a read succeeds with no bytes.
        EXPECT_TRUE(ReadFile(in, buffer, sizeof buffer, &read, NULL));
        EXPECT_EQ(read, 0u);
        CloseHandle(in);
    }
}

TEST_F(FileTest, NewFilesKeepTheirNameInsideMatchedFolders)
{
    HANDLE out = CreateFileA("SOUND\\Effect\\Hit.WAV", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             NULL);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    CloseHandle(out);
    struct stat st;
    // The folders are matched to the existing sound/effect without regard to case, while the file
    // name is kept as written.
    EXPECT_EQ(stat("sound/effect/Hit.WAV", &st), 0);

    char resolved[MAX_PATH];
    // Existing parts resolve to their host spelling. From the first part with no match (Missing)
    // onward, the spelling is kept as given.
    ASSERT_TRUE(PlatformResolvePath("Sound\\EFFECT\\hit.wav", resolved, sizeof resolved));
    EXPECT_STREQ(resolved, "sound/effect/Hit.WAV");
    ASSERT_TRUE(PlatformResolvePath("Sound\\Missing\\x.wav", resolved, sizeof resolved));
    EXPECT_STREQ(resolved, "sound/Missing/x.wav");
    // An 8-byte buffer cannot hold the resolved "sound/effect/Hit.WAV" plus its terminator, so the
    // call returns false.
    EXPECT_FALSE(PlatformResolvePath("Sound\\EFFECT\\hit.wav", resolved, 8));
    // The wide version resolves the same case-insensitive match to the same host name.
    ASSERT_TRUE(PlatformResolvePathW(L"SOUND\\effect\\hit.wav", resolved, sizeof resolved));
    EXPECT_STREQ(resolved, "sound/effect/Hit.WAV");
    ASSERT_TRUE(PlatformResolvePathW(L"Sound\\\xD480.mid", resolved, sizeof resolved));
    EXPECT_STREQ(resolved, "sound/\xed\x92\x80.mid");

    // PlatformFopen resolves the path the same way, so this differently spelled name opens
    // Hit.WAV.
    FILE *f = PlatformFopen(".\\SOUND\\effect\\HIT.wav", "rt");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

TEST_F(FileTest, MissingFilesFailWithThePlatformCodes)
{
    struct Case {
        const char *path;
        DWORD error;
    } cases[] = {
        {"Data\\Nothing.dat", ERROR_FILE_NOT_FOUND},
        {"NoFolder\\Nothing.dat", ERROR_PATH_NOT_FOUND},
        {"Data", ERROR_ACCESS_DENIED}, // a folder is no file
    };
    for (const Case &c : cases) {
        // Cleared first, so the check shows that the failing open set the code itself.
        SetLastError(0);
        EXPECT_EQ(OpenForReading(c.path), INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    // Opening for reading never creates the file.
    struct stat st;
    EXPECT_NE(stat("Data/Nothing.dat", &st), 0);

    EXPECT_EQ(GetFileAttributesA("Data\\Nothing.dat"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // A folder does have attributes: exactly FILE_ATTRIBUTE_DIRECTORY. Here "data" is matched to
    // Data.
    EXPECT_EQ(GetFileAttributesA("data"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FileTest, TheWorkingFolderIsTheHostsWithThePlatformsSizeRule)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const DWORD length = (DWORD)strlen(here);
    char buffer[4096] = "";
    // On success the count excludes the terminator, so it equals the length of the host's own
    // getcwd result.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), length);
    EXPECT_STREQ(buffer, here);
    // Too small, even by the terminator alone: the size it needs.
    EXPECT_EQ(GetCurrentDirectoryA(length, buffer), length + 1);
    EXPECT_EQ(GetCurrentDirectoryA(0, NULL), length + 1);
}

TEST_F(FileTest, CreationDispositionsFollowThePlatform)
{
    HANDLE first = CreateFileA("a.bin", GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // CREATE_NEW on an absent file leaves ERROR_SUCCESS. The same call on the now existing file
    // fails with ERROR_FILE_EXISTS.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    DWORD n;
    WriteFile(first, "abcdef", 6, &n, NULL);
    CloseHandle(first);

    EXPECT_EQ(CreateFileA("a.bin", GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);

    // Open-always keeps the contents (the engine's append open).
    HANDLE again = CreateFileA("A.BIN", GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    // Preset to 1 so the check shows that GetFileSize writes 0 into the high word for a 6-byte
    // file.
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(again, &high), 6u);
    EXPECT_EQ(high, 0u);
    // Moving 0 from FILE_END returns the new position, 6, which is the size, so the write that
    // follows appends.
    EXPECT_EQ(SetFilePointer(again, 0, NULL, FILE_END), 6u);
    WriteFile(again, "gh", 2, &n, NULL);
    CloseHandle(again);
    EXPECT_EQ(Slurp("a.bin"), "abcdefgh");

    // Create-always empties it.
    HANDLE fresh = CreateFileA("a.bin", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    // Even while it empties the file, CREATE_ALWAYS on an existing file sets ERROR_ALREADY_EXISTS,
    // as OPEN_ALWAYS did.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(fresh, NULL), 0u);
    CloseHandle(fresh);

    // A read-only handle refuses writes.
    HANDLE reader = OpenForReading("a.bin");
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, NULL));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    CloseHandle(reader);
}

TEST_F(FileTest, FilePointerMovesAsTheEngineAsks)
{
    HANDLE f = CreateFileA("p.bin", GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD n;
    WriteFile(f, "0123456789", 10, &n, NULL);
    // The cases run in order, each from where the one before left the pointer: 3, then 3+2 = 5,
    // then 10-1 = 9. Then 9-20 is negative and fails. Then 0x7FFFFFFF, plus 0x7FFFFFFF is
    // 0xFFFFFFFE, where +2 would reach 0x100000000 and fails.
    struct Case {
        LONG distance;
        DWORD method;
        DWORD expected;
        DWORD error;
    } cases[] = {
        {3, FILE_BEGIN, 3, ERROR_SUCCESS},
        {2, FILE_CURRENT, 5, ERROR_SUCCESS},
        {-1, FILE_END, 9, ERROR_SUCCESS},
        {-20, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        // Without a high word the position must fit in 32 bits; a failed
        // move leaves the pointer where it was.
        {0x7FFFFFFF, FILE_BEGIN, 0x7FFFFFFF, ERROR_SUCCESS},
        {0x7FFFFFFF, FILE_CURRENT, 0xFFFFFFFE, ERROR_SUCCESS},
        {2, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
        {0, FILE_CURRENT, 0xFFFFFFFE, ERROR_SUCCESS},
        {100, FILE_BEGIN, 100, ERROR_SUCCESS}, // past the end is allowed
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SetFilePointer(f, c.distance, NULL, c.method), c.expected) << c.distance;
        EXPECT_EQ(GetLastError(), c.error) << c.distance;
    }
    SetFilePointer(f, 4, NULL, FILE_BEGIN);
    char buffer[3];
    ASSERT_TRUE(ReadFile(f, buffer, 3, &n, NULL));
    EXPECT_EQ(std::string(buffer, 3), "456");
    // Reading 3 bytes from 4 returns "456" and leaves the pointer at 7.
    EXPECT_EQ(SetFilePointer(f, 0, NULL, FILE_CURRENT), 7u);
    CloseHandle(f);
}

TEST_F(FileTest, OverlappedTransfersCompleteAtTheirOffset)
{
    // The overlapped and unbuffered flags are accepted. The write completes within the call, which
    // is why the event is already signalled at a zero timeout.
    HANDLE f = CreateFileA("o.bin", GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                           FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, NULL);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventA(NULL, FALSE, FALSE, NULL);
    OVERLAPPED ov = {};
    ov.hEvent = event;
    // A 4-byte write at offset 4 of an empty file grows it to 8 bytes.
    ov.Offset = 4;
    DWORD n = 99;
    ASSERT_TRUE(WriteFile(f, "WXYZ", 4, &n, &ov));
    EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_OBJECT_0);
    DWORD count = 0;
    ASSERT_TRUE(GetOverlappedResult(f, &ov, &count, TRUE));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(GetFileSize(f, NULL), 8u);

    char buffer[8];
    OVERLAPPED rd = {};
    rd.hEvent = event;
    // Asking for 8 bytes at offset 5 of an 8-byte file gets 3. The count checked is the one from
    // GetOverlappedResult.
    rd.Offset = 5;
    ASSERT_TRUE(ReadFile(f, buffer, sizeof buffer, &n, &rd));
    ASSERT_TRUE(GetOverlappedResult(f, &rd, &count, FALSE));
    EXPECT_EQ(std::string(buffer, count), "XYZ");

    // At offset 8, the end of the file, an overlapped read fails with ERROR_HANDLE_EOF. A
    // synchronous read at the end instead succeeds with 0 bytes.
    rd.Offset = 8;
    EXPECT_FALSE(ReadFile(f, buffer, sizeof buffer, &n, &rd));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_HANDLE_EOF);
    CloseHandle(event);
    CloseHandle(f);
}

TEST_F(FileTest, ChosenCallsFailOnRequest)
{
    HANDLE f = CreateFileA("r.bin", GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD n;
    // With a count of 1, only the next call of that kind fails, with the given error; the write
    // right after it succeeds.
    Win32TestFailCall(WIN32_TEST_WRITE_FILE, ERROR_DISK_FULL, 1);
    EXPECT_FALSE(WriteFile(f, "x", 1, &n, NULL));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_TRUE(WriteFile(f, "x", 1, &n, NULL));
    Win32TestFailCall(WIN32_TEST_READ_FILE, ERROR_READ_FAULT, 1);
    SetFilePointer(f, 0, NULL, FILE_BEGIN);
    char c;
    EXPECT_FALSE(ReadFile(f, &c, 1, &n, NULL));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_READ_FAULT);
    CloseHandle(f);
    Win32TestFailCall(WIN32_TEST_CREATE_FILE, ERROR_TOO_MANY_OPEN_FILES, 1);
    EXPECT_EQ(OpenForReading("r.bin"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_OPEN_FILES);

    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    // Only the sector size is checked exactly, at 512. The cluster figures are only checked for
    // being non-zero.
    ASSERT_TRUE(GetDiskFreeSpaceA("\\", &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters));
    EXPECT_EQ(bytesPerSector, 512u);
    EXPECT_GE(sectorsPerCluster, 1u);
    EXPECT_GT(clusters, 0u);
}

} // namespace
