// nodisplay_test.cpp - outside headless mode, a display that is named but
// cannot be opened (no X server there, or one that hangs up at once) ends
// the program at its first window with one line saying why, instead of
// leaving it to run with no window; with none named, the program says once
// that its windows stay off screen. Each line begins with the program's
// name as its first window shows it (the windows here are "PiloTumbo").
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/win32/window.h"
#include "platform/win32.h"

namespace {

// A display number with no X server's socket.
std::string AbsentDisplay()
{
    for (int n = 300; n < 1000; ++n) {
        struct stat found;
        if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &found) != 0)
            return ":" + std::to_string(n);
    }
    return "";
}

// An X server on 127.0.0.1 that takes each connection and closes it at once.
// Its port is shared (SO_REUSEPORT), so that the death test's own process,
// which runs the test again, makes its server on the same display.
class RefusingServer
{
public:
    RefusingServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        for (int n = 300; n < 400 && m_listener >= 0 && m_display.empty(); ++n) {
            sockaddr_in at = {};
            at.sin_family = AF_INET;
            at.sin_port = htons((uint16_t)(6000 + n));
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(m_listener, (sockaddr *)&at, sizeof at) == 0 && listen(m_listener, 4) == 0)
                m_display = "127.0.0.1:" + std::to_string(n);
        }
        if (!m_display.empty())
            m_thread = std::thread([this] {
                int client;
                while ((client = accept(m_listener, nullptr, nullptr)) >= 0)
                    close(client);
            });
    }
    ~RefusingServer()
    {
        shutdown(m_listener, SHUT_RDWR); // wakes the accept
        if (m_thread.joinable())
            m_thread.join();
        close(m_listener);
    }
    const std::string &Display() const { return m_display; }

private:
    int m_listener;
    std::string m_display;
    std::thread m_thread;
};

class NoDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each death runs in a fresh process: the display is opened once per process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "PILOTUMBO_HEADLESS", "SDL_VIDEODRIVER"}) {
            const char *value = getenv(name);
            m_saved.push_back({name, value != nullptr, value ? value : ""});
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const Saved &saved : m_saved) {
            if (saved.set)
                setenv(saved.name, saved.value.c_str(), 1);
            else
                unsetenv(saved.name);
        }
    }

    static HWND OpenAWindow()
    {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "NoDisplayTest";
        RegisterClassExA(&windowClass); // fails harmlessly the second time
        return CreateWindowExA(0, "NoDisplayTest", "PiloTumbo", WS_CAPTION | WS_SYSMENU, 0, 0, 800, 600, NULL, NULL,
                               NULL, NULL);
    }

private:
    struct Saved
    {
        const char *name;
        bool set;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

TEST_F(NoDisplayTest, TheFirstWindowEndsTheProgramWithOneLine)
{
    RefusingServer refusing;
    ASSERT_FALSE(refusing.Display().empty());
    for (const std::string &display : {AbsentDisplay(), refusing.Display()}) {
        SCOPED_TRACE(display);
        ASSERT_FALSE(display.empty());
        setenv("DISPLAY", display.c_str(), 1);
        const std::string line = "^PiloTumbo: no window can be opened on the display \"" + display +
                                 "\" \\(no X or Wayland server answers there\\); "
                                 "PILOTUMBO_HEADLESS=1 runs without one\n$";
        EXPECT_EXIT(OpenAWindow(), ::testing::ExitedWithCode(EXIT_FAILURE), line);
    }
}

// With no display named at all the windows stay off screen, as in headless
// mode, and the program says so once.
TEST_F(NoDisplayTest, WithNoDisplayNamedTheWindowsStayOffScreenAndItIsSaidOnce)
{
    EXPECT_EXIT(_exit(OpenAWindow() != NULL && OpenAWindow() != NULL && Win32IsHeadless() ? 0 : 1),
                ::testing::ExitedWithCode(0),
                "^PiloTumbo: no display is named \\(DISPLAY and WAYLAND_DISPLAY are unset\\): the windows stay off "
                "screen\n$");
}

} // namespace
