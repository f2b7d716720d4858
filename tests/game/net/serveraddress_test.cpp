// The server-address file: the first line, at most 255 characters, without
// its line break; a file that cannot be opened for reading gives nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "net/serveraddress.h"

namespace
{

std::string WriteFile(const std::string &name, const std::string &text)
{
    std::string path = ::testing::TempDir() + name;
    FILE *file = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
}

TEST(ServerAddressTest, TheFirstLineIsTheAddress)
{
    struct Case
    {
        const char *what;
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"line break", "127.0.0.1\n10.0.0.2\n", "127.0.0.1"},
        {"carriage return", "192.168.0.7\r\nx\n", "192.168.0.7"},
        {"no line break", "10.1.2.3", "10.1.2.3"},
        {"empty file", "", ""},
        {"empty first line", "\n1.2.3.4\n", ""},
        {"300 characters", std::string(300, '7') + "\n", std::string(255, '7')},
    };
    for (const Case &c : cases)
    {
        std::string path = WriteFile("address.txt", c.text);
        char line[256];
        memset(line, 'x', sizeof(line));
        ASSERT_EQ(ReadFirstLine(line, path.c_str()), line) << c.what;
        EXPECT_EQ(std::string(line), c.line) << c.what;
    }
}

TEST(ServerAddressTest, AMissingFileGivesNullAndLeavesTheDestination)
{
    char line[256] = "untouched";
    EXPECT_EQ(ReadFirstLine(line, (::testing::TempDir() + "no-such-address.txt").c_str()), nullptr);
    EXPECT_STREQ(line, "untouched");
}

// A game installed by one user and played by another finds the file
// read-only; it is read all the same. Root may write any file, so there the
// read is made by a child process that has given up root.
TEST(ServerAddressTest, AReadOnlyFileIsRead)
{
    std::string path = WriteFile("protected-address.txt", "127.0.0.1\n");
    chmod(path.c_str(), 0444);
    auto readsAddress = [&path] {
        char line[256] = "untouched";
        return ReadFirstLine(line, path.c_str()) == line && strcmp(line, "127.0.0.1") == 0;
    };
    if (geteuid() != 0)
    {
        EXPECT_TRUE(readsAddress());
    }
    else
    {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            const uid_t nobody = 65534;
            _exit(setgid(nobody) == 0 && setuid(nobody) == 0 && access(path.c_str(), W_OK) != 0 && readsAddress()
                      ? 0
                      : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "read as an unprivileged user";
    }
    chmod(path.c_str(), 0644);
}

} // namespace
