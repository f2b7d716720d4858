// The Win32 file system through the engine file functions: relative and
// absolute paths with either separator and any case, names too long, missing
// files, end of file, appending, line reads, seeking, buffered reads mixed
// with moves and writes, and existence.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

#include "support/streamtest.h"
#include "tool/fsyst/gefile.h"
#include "tool/fsyst/gtwinfs.h"

namespace {

class WinFSTest : public FileSystemTest
{
protected:
    // Walks every slot up to maxNbOpenFiles and returns true only if each one is closed. This
    // shows that no failed or finished open still holds a file object.
    bool AllFileObjectsClosed() const
    {
        for (GeInt32 i = 0; i < fs->maxNbOpenFiles; i++)
            if (fs->getFileObject(fs, (GeUInt32)i)->status != GTFILE_STATUS_CLOSED)
                return false;
        return true;
    }

    // Reads one byte per call until GeFread returns fewer than 1, whether at end of file or on
    // failure.
    std::string ReadAll(GtFile *file)
    {
        std::string text;
        char c;
        while (GeFread(&c, 1, 1, file) == 1)
            text += c;
        return text;
    }
};

TEST_F(WinFSTest, RelativePathsWithEitherSeparatorAndAnyCase)
{
    WriteFile("Image/Textures/Logo.png", "picture");
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // Relative paths are resolved against the working directory, so the test moves into the test
    // folder and moves back at the end.
    ASSERT_EQ(chdir(folder.c_str()), 0);

    // The file was written as "Image/Textures/Logo.png". These paths add a "." prefix, use
    // backslashes, or change case, and each must reach the same file.
    const char *paths[] = {"./Image/Textures/Logo.png", ".\\Image\\Textures\\Logo.png",
                           "image/textures/logo.PNG", "./IMAGE\\textures/LOGO.png"};
    for (const char *path : paths)
    {
        SCOPED_TRACE(path);
        EXPECT_TRUE(GeFexist(path));
        GtFile *file = GeFopen(path, "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadAll(file), "picture");
        EXPECT_EQ(GeFclose(file), 0);
    }
    EXPECT_EQ(chdir(previous), 0);
}

TEST_F(WinFSTest, NameTooLongNeitherOpensNorExists)
{
    // A 300-character name under the folder is too long. GeFopen gives null, and a direct open on
    // slot 0 reports GTFS_ERROR_NAMETOOLONG without leaving any slot open.
    const std::string name = Path(std::string(300, 'n'));
    EXPECT_EQ(GeFopen(name.c_str(), "wb"), nullptr);
    EXPECT_FALSE(GeFexist(name.c_str()));
    GtFile *file = fs->getFileObject(fs, 0);
    EXPECT_EQ(TkWinFSystemFOpen(fs, file, name.c_str(), GTFILE_ACCESS_OPEN_READ),
              GTFS_ERROR_NAMETOOLONG);
    EXPECT_TRUE(AllFileObjectsClosed());
}

TEST_F(WinFSTest, MissingFileLeavesTheFileObjectFree)
{
    EXPECT_EQ(GeFopen(Path("missing.bin").c_str(), "rb"), nullptr);
    EXPECT_FALSE(GeFexist(Path("missing.bin").c_str()));
    GtFile *file = fs->getFileObject(fs, 0);
    // The slot is marked reserved before the direct open and set back to closed afterwards. The
    // check that follows then shows only whether the failed open left some other slot held.
    file->status = GTFILE_STATUS_RESERVED;
    EXPECT_EQ(TkWinFSystemFOpen(fs, file, Path("missing.bin").c_str(), GTFILE_ACCESS_OPEN_READ),
              GTFS_ERROR_FILEOPENFAILED);
    file->status = GTFILE_STATUS_CLOSED;
    EXPECT_TRUE(AllFileObjectsClosed());
}

TEST_F(WinFSTest, EndOfFile)
{
    WriteFile("empty.bin", "");
    WriteFile("three.bin", "abc");
    GtFile *empty = GeFopen(Path("empty.bin").c_str(), "rb");
    ASSERT_NE(empty, nullptr);
    // An empty file is at its end right after opening, before any read.
    EXPECT_TRUE(GeFeof(empty));
    GeFclose(empty);

    GtFile *three = GeFopen(Path("three.bin").c_str(), "rb");
    ASSERT_NE(three, nullptr);
    char buffer[3];
    EXPECT_EQ(GeFread(buffer, 1, 2, three), 2u);
    // After 2 of the 3 bytes the file is not at its end. Reading the last byte sets end of file by
    // itself, with no further read that fails.
    EXPECT_FALSE(GeFeof(three));
    EXPECT_EQ(GeFread(buffer, 1, 1, three), 1u);
    EXPECT_TRUE(GeFeof(three));
    GeFclose(three);
}

TEST_F(WinFSTest, AppendStartsAtTheEnd)
{
    WriteFile("log.txt", "abc");
    GtFile *file = GeFopen(Path("log.txt").c_str(), "a");
    ASSERT_NE(file, nullptr);
    // Append mode opens at the current length of 3. GeFputs returns the number of characters
    // written, so the empty string gives 0.
    EXPECT_EQ(file->length, 3u);
    EXPECT_EQ(GeFtell(file), 3);
    EXPECT_EQ(GeFputs("de", file), 2);
    EXPECT_EQ(GeFputs("", file), 0);
    GeFclose(file);
    EXPECT_EQ(ReadFile("log.txt"), "abcde");

    // "r+" reads and writes, also starting at the end.
    file = GeFopen(Path("log.txt").c_str(), "r+");
    ASSERT_NE(file, nullptr);
    // After the append the file holds "abcde", so "r+" starts at 5. The 'f' is written there, and
    // the read after seeking to 0 sees all six bytes.
    EXPECT_EQ(GeFtell(file), 5);
    EXPECT_EQ(GeFwrite("f", 1, 1, file), 1u);
    EXPECT_EQ(GeFseek(file, 0, 0), 0);
    EXPECT_EQ(ReadAll(file), "abcdef");
    GeFclose(file);
}

TEST_F(WinFSTest, WrittenFileReadsBack)
{
    GtFile *file = GeFopen(Path("new.bin").c_str(), "w+");
    ASSERT_NE(file, nullptr);
    GeUInt32 values[3] = {1, 2, 3};
    // Three 4-byte values leave the position at 12, the end, so end of file is already true after
    // the write.
    EXPECT_EQ(GeFwrite(values, sizeof(GeUInt32), 3, file), 3u);
    EXPECT_TRUE(GeFeof(file));
    EXPECT_EQ(GeFseek(file, 4, 0), 0);
    GeUInt32 back[2] = {};
    // Seeking to 4 skips the first value. Of the 3 values asked for, only 2 remain in the 8 bytes
    // left.
    EXPECT_EQ(GeFread(back, sizeof(GeUInt32), 3, file), 2u);
    EXPECT_EQ(back[0], 2u);
    EXPECT_EQ(back[1], 3u);
    GeFclose(file);
}

TEST_F(WinFSTest, LineReads)
{
    struct Case
    {
        std::string content;
        GeInt32 size;
        std::vector<std::string> lines;
    };
    // size is the buffer size given to GeFgets, so each call returns at most size - 1 characters.
    // "\r\n" comes back as "\n" and a lone "\r" is kept. For example, "abcdef\nxy" with size 4
    // gives "abc", "def", "\n" and then "xy". In "\r\r\n" with size 2, the first "\r" is kept and
    // the pair that follows becomes "\n".
    const Case cases[] = {
        {"a\r\nb", 10, {"a\n", "b"}},
        {"one\ntwo\n", 10, {"one\n", "two\n"}},
        {"abcdef\nxy", 4, {"abc", "def", "\n", "xy"}},
        {"\r\n\r\nz", 3, {"\n", "\n", "z"}},
        {"cr\r", 10, {"cr\r"}},
        // The buffer ends between a carriage return and what follows it.
        {"ab\r\ncd", 4, {"ab\n", "cd"}},
        {"ab\rcd", 4, {"ab\r", "cd"}},
        {"a\r\n", 3, {"a\n"}},
        {"\r\r\n", 2, {"\r", "\n"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.content));
        WriteFile("lines.txt", c.content);
        GtFile *file = GeFopen(Path("lines.txt").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        char buffer[16];
        std::vector<std::string> lines;
        // GeFgets returns null once nothing is left, which ends the loop. Each call overwrites the
        // buffer.
        while (GeFgets(buffer, c.size, file))
            lines.push_back(buffer);
        EXPECT_EQ(lines, c.lines);
        GeFclose(file);
    }
}

TEST_F(WinFSTest, SeekFailuresAreReported)
{
    WriteFile("seek.bin", "0123456789");
    GtFile *file = GeFopen(Path("seek.bin").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Whence 0, 1 and 2 count from the start, the current position and the end.
    EXPECT_EQ(GeFseek(file, 4, 0), 0);
    // Moving back 10 from 4 would land before the start. It fails with -1 and the position stays
    // 4. Whence 3 is rejected the same way.
    EXPECT_EQ(GeFseek(file, -10, 1), -1);
    EXPECT_EQ(GeFtell(file), 4);
    EXPECT_EQ(GeFseek(file, 0, 3), -1);
    // Two back from the end of the 10-byte file is position 8, which holds '8'.
    EXPECT_EQ(GeFseek(file, -2, 2), 0);
    char c;
    EXPECT_EQ(GeFread(&c, 1, 1, file), 1u);
    EXPECT_EQ(c, '8');
    GeFclose(file);
}

// Reads are buffered: a file larger than the buffer, read in small and
// large pieces with moves inside and outside what was read ahead and writes
// in between, reads exactly as the bytes it holds.
TEST_F(WinFSTest, BufferedReadsKeepPositionsAndSeeWrites)
{
    // The bytes cycle through 23 letters, so every byte depends on its position and a read from
    // the wrong place shows.
    std::string content(100000, '\0');
    for (size_t i = 0; i < content.size(); i++)
        content[i] = (char)('a' + i % 23);
    WriteFile("big.bin", content);
    GtFile *file = GeFopen(Path("big.bin").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    // "r+" opens at the end, as the append test shows, so the test moves to the start first.
    ASSERT_EQ(GeFseek(file, 0, 0), 0);
    std::string expected = content;
    char piece[70000];
    // Each step: a move (whence, offset) or none, then a read of some bytes,
    // or a write of one byte.
    struct Step
    {
        // Whence follows GeFseek: 0 from the start, 1 from the current position, 2 from the end.
        GeInt32 whence, offset; // whence -1: no move
        GeUInt32 read;          // 0: write 'Z' instead
    } steps[] = {
        {-1, 0, 12},      {-1, 0, 12},     {1, -20, 5},    {1, 30000, 7},   {0, 99990, 20},
        {0, 5, 40000},    {1, -3, 1},      {2, -100, 50},  {0, 64, 0},      {0, 60, 8},
        {1, 100, 0},      {1, -1, 3},      {0, 0, 65536},  {1, 0, 70000},
    };
    // at follows the file's position alongside it. The first two reads take it to 24. {1, -20, 5}
    // moves to 4 and reads to 9. {0, 99990, 20} gets only the last 10 bytes. {0, 64, 0} writes 'Z'
    // at 64. After {0, 60, 8} reaches 68, {1, 100, 0} writes at 168, and {1, -1, 3} reads that 'Z'
    // back.
    GeUInt64 at = 0;
    for (const Step &step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.whence << " " << step.offset << " " << step.read);
        if (step.whence >= 0)
        {
            ASSERT_EQ(GeFseek(file, step.offset, step.whence), 0);
            // Offsets from the end use expected.size(). That size never changes, because both
            // writes land inside the file.
            at = step.whence == 0 ? (GeUInt64)step.offset
                 : step.whence == 1 ? at + step.offset
                                    : expected.size() + step.offset;
        }
        EXPECT_EQ((GeUInt64)GeFtell(file), at);
        if (step.read == 0)
        {
            ASSERT_EQ(GeFwrite("Z", 1, 1, file), 1u);
            // A write moves the position on by one, and at does the same.
            expected[at++] = 'Z';
            continue;
        }
        const GeUInt32 want = step.read;
        const GeUInt32 got = GeFread(piece, 1, want, file);
        const size_t left = expected.size() - at;
        // A read that stays short of the end gets everything it asks for. One that crosses the end
        // gets only the rest: at 65536 it asks for 70000 and gets 34464.
        EXPECT_EQ(got, want < left ? want : left);
        EXPECT_EQ(std::string(piece, got), expected.substr(at, got));
        at += got;
        // End of file is reported exactly when at has reached the size.
        EXPECT_EQ(GeFeof(file), at >= expected.size());
    }
    GeFclose(file);
    // After closing, the file on disk must hold both 'Z' bytes, with every other byte unchanged.
    EXPECT_EQ(ReadFile("big.bin"), expected);
}

TEST_F(WinFSTest, ExistenceOfFilesAndFolders)
{
    WriteFile("sub/here.txt", "x");
    EXPECT_TRUE(GeFexist(Path("sub/here.txt").c_str()));
    EXPECT_TRUE(GeFexist(Path("SUB\\HERE.TXT").c_str()));
    // A folder counts as existing too.
    EXPECT_TRUE(GeFexist(Path("sub").c_str()));
    EXPECT_FALSE(GeFexist(Path("sub/there.txt").c_str()));
}

TEST_F(WinFSTest, OverlappedOpenRunsSynchronously)
{
    WriteFile("async.bin", "abcd");
    // The open asks for asynchronous access. The file comes back not asynchronous and already
    // ready, and the read completes at once.
    GtFile *file = GtFSManagerFOpen(Path("async.bin").c_str(),
                                    GTFILE_ACCESS_OPEN_READ | GTFILE_ACCESS_OPEN_ASYNC, nullptr,
                                    nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->asynchronous);
    EXPECT_EQ(fs->fileGetStatus(file), GTFILE_STATUS_READY);
    char buffer[3];
    EXPECT_EQ(GeFread(buffer, 1, 3, file), 3u);
    // The cancel returns true with nothing pending. The check that follows expects every slot
    // closed without a GeFclose call, so the cancel also gives the file object back.
    EXPECT_TRUE(GeFAsyncCancel(file));
    EXPECT_TRUE(AllFileObjectsClosed());
}

} // namespace
