// termination_test.cpp - the built program asked to end by a signal: during
// the full-screen question on the display, at moments of its start-up and
// first screens, headless and on the display, and while its music's sound
// font does not load. Each time it ends within seconds with its clean exit
// (0, after its shut-down; the sanitizers' checks pass), and the question's
// box does not stay behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
