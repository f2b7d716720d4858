// termination_test.cpp - the built program asked to end by a signal: during
// the full-screen question on the display, at moments of its start-up and
// first screens, headless and on the display, while its start-up waits on a
// file that does not come, and while its music's sound font does not load.
// Each time it ends within seconds with its clean exit (0; after its
// shut-down where it was free to take the request, the sanitizers' checks
// passing), and the question's box does not stay behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assetsets.h"
#include "childprocess.h"
#include "gamefixture.h"
#include "support/heldfont.h"

namespace
{
const int kEndMs = 10000; // far more than a clean end takes, even with the sanitizers

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR *processes = opendir("/proc");
    if (processes == nullptr)
    {
        return children;
    }
    while (dirent *entry = readdir(processes))
    {
        const pid_t pid = (pid_t)atoi(entry->d_name);
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (pid <= 0 || !std::getline(stat, line) || line.rfind(')') == std::string::npos)
        {
            continue;
        }
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        char state = 0;
        long ppid = 0;
        if (fields >> state >> ppid && ppid == parent && state != 'Z')
        {
            children.push_back(pid);
        }
    }
    closedir(processes);
    return children;
}

// True once the process handles SIGTERM itself (or after two seconds):
// before that, the signal's default ends it, with nothing made to clean up.
bool WaitUntilCaught(pid_t pid)
{
    const unsigned long long sigterm = 1ull << (SIGTERM - 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
        {
            if (line.compare(0, 7, "SigCgt:") == 0 && (std::stoull(line.substr(7), nullptr, 16) & sigterm))
            {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool Gone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Set "a" in `folder`, its files linked, but for `held`: a named pipe that
// nothing fills, so that a read of it waits, as one from a stuck disk does.
// The pipe's descriptor (open for writing too, so the reader sees no end),
// or -1.
int MakeHeldSet(const std::string &folder, const std::string &held)
{
    namespace fs = std::filesystem;
    const fs::path set = AssetSet("a");
    std::error_code error;
    for (fs::recursive_directory_iterator it(set, error), end; !error && it != end; it.increment(error))
    {
        const fs::path relative = it->path().lexically_relative(set);
        const fs::path copy = fs::path(folder) / relative;
        if (it->is_directory())
        {
            fs::create_directory(copy, error);
        }
        else if (relative != held)
        {
            fs::create_symlink(it->path(), copy, error);
        }
        else if (mkfifo(copy.c_str(), 0600) != 0)
        {
            return -1;
        }
    }
    return error ? -1 : open((folder + held).c_str(), O_RDWR | O_CLOEXEC);
}

// True once the process has the file open (or false after a minute).
bool WaitUntilOpen(pid_t pid, const std::string &path)
{
    const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd/";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && !Gone(pid))
    {
        if (DIR *listing = opendir(descriptors.c_str()))
        {
            bool found = false;
            while (dirent *entry = readdir(listing))
            {
                char target[4096];
                const ssize_t length =
                    readlink((descriptors + entry->d_name).c_str(), target, sizeof target - 1);
                found = found || (length > 0 && std::string(target, (size_t)length) == path);
            }
            closedir(listing);
            if (found)
            {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The environment the program starts with: headless or on this display,
// the question answered beforehand or asked.
class ProgramEnvironment
{
public:
    ProgramEnvironment(bool onDisplay, const char *fullScreen)
    {
        Keep("PILOTUMBO_HEADLESS");
        Keep("PILOTUMBO_FULLSCREEN");
        if (onDisplay)
        {
            unsetenv("PILOTUMBO_HEADLESS");
        }
        else
        {
            setenv("PILOTUMBO_HEADLESS", "1", 1);
        }
        if (fullScreen)
        {
            setenv("PILOTUMBO_FULLSCREEN", fullScreen, 1);
        }
        else
        {
            unsetenv("PILOTUMBO_FULLSCREEN");
        }
    }
    ~ProgramEnvironment()
    {
        for (const auto &saved : m_saved)
        {
            if (saved.second.first)
            {
                setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            }
            else
            {
                unsetenv(saved.first.c_str());
            }
        }
    }

private:
    void Keep(const char *name)
    {
        const char *value = getenv(name);
        m_saved.push_back({name, {value != nullptr, value ? value : ""}});
    }
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

class ProgramTerminationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTempFolder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { RemoveTempFolder(folder); }

    bool Start(ChildProcess *program)
    {
        return program->Start({PILOTUMBO_PROGRAM}, AssetSet("a"), folder + "output.txt");
    }
    std::string Output() { return ReadAll(folder + "output.txt"); }

    static bool DisplayNamed()
    {
        const char *x11 = getenv("DISPLAY");
        return x11 && *x11;
    }

    std::string folder;
};

TEST_F(ProgramTerminationTest, TheFullScreenQuestionClosesAndTheProgramEnds)
{
    if (!DisplayNamed())
    {
        GTEST_SKIP() << "no display (test.sh runs the tests under xvfb-run)";
    }
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(strsignal(signal));
        ChildProcess program;
        {
            ProgramEnvironment environment(true, nullptr);
            ASSERT_TRUE(Start(&program));
        }
        // The question's box is a process of the program's own.
        std::vector<pid_t> box;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((box = ChildrenOf(program.Pid())).empty() && program.Running() &&
               std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(box.size(), 1u) << "the question did not come up:\n" << Output();
        // Time to draw it and wait for the answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        program.Signal(signal);
        EXPECT_EQ(program.Wait(kEndMs), 0) << Output();
        EXPECT_TRUE(Gone(box[0])) << "the question's box stayed";
        kill(box[0], SIGKILL); // what a failure left
    }
}

// From the first moment it can (its first instruction catches the signal)
// on: before the window, while the engine starts and the first screen loads,
// and on the logo.
TEST_F(ProgramTerminationTest, AtAnyMomentOfTheStartTheProgramEndsCleanly)
{
    for (bool onDisplay : {false, true})
    {
        if (onDisplay && !DisplayNamed())
        {
            continue;
        }
        for (int delayMs : {0, 100, 300, 600, 1200})
        {
            SCOPED_TRACE((onDisplay ? "on the display, " : "headless, ") + std::to_string(delayMs) + " ms");
            ChildProcess program;
            {
                ProgramEnvironment environment(onDisplay, "0");
                ASSERT_TRUE(Start(&program));
            }
            WaitUntilCaught(program.Pid());
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            program.Signal(SIGTERM);
            EXPECT_EQ(program.Wait(kEndMs), 0) << Output();
        }
    }
}

// A read that does not come back holds start-up (in a manager's
// initialisation, in the first screen's load, in the next screen's load
// from the loop); the program must end all the same.
TEST_F(ProgramTerminationTest, WhileStartUpWaitsOnAFileTheProgramEnds)
{
    const char *heldFiles[] = {
        "Image/Clump/Clone/Fruit_Normal.dff", // the players' fruit models
        "Image/Textures/Logo/Logo.png",       // the logo screen's picture
        "Image/Textures/Opening/1.png",       // the opening's first picture
    };
    for (const char *held : heldFiles)
    {
        SCOPED_TRACE(held);
        const std::string set = folder + "set/";
        std::filesystem::remove_all(set);
        ASSERT_TRUE(std::filesystem::create_directory(set));
        const int pipe = MakeHeldSet(set, held);
        ASSERT_GE(pipe, 0);
        ChildProcess program;
        {
            ProgramEnvironment environment(false, "0");
            ASSERT_TRUE(program.Start({PILOTUMBO_PROGRAM}, set, folder + "output.txt"));
        }
        // Until the program runs, its forked start still holds the test's
        // end of the pipe.
        WaitUntilCaught(program.Pid());
        EXPECT_TRUE(WaitUntilOpen(program.Pid(), set + held)) << Output();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(kEndMs), 0) << Output();
        close(pipe);
    }
}

// The music's sound font on a disk that does not answer: the load that the
// opening's music starts never ends, and the program ends all the same.
TEST_F(ProgramTerminationTest, ASoundFontThatNeverLoadsHoldsUpNoEnd)
{
    HeldFont font(folder + "Held.sf2");
    ASSERT_TRUE(font.Made());
    ChildProcess program;
    {
        ProgramEnvironment environment(false, "0");
        ASSERT_TRUE(program.Start({PILOTUMBO_PROGRAM}, AssetSet("a"), folder + "output.txt",
                                  {"PILOTUMBO_SOUNDFONT=" + font.Path()}));
    }
    if (!font.Hold(60))
    {
        GTEST_SKIP() << "this FluidSynth opens no FIFO as a font: the load cannot be held\n" << Output();
    }
    // The screens go on meanwhile: the opening's, then the title's music.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kEndMs), 0) << Output();
}

} // namespace
