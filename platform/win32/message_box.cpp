// message_box.cpp - the message boxes on the display, SDL's. SDL shows each
// in a process of its own and waits for that process deaf to signals, so a
// watcher ends it once the program is asked to end: the box then closes
// unanswered, as a modal loop ends on the quit message on the platform.
#include <SDL.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "internal.h"

namespace {

// Ends this process's children: while a box is up, the box's process is
// the only one the program has.
void EndBoxProcesses()
{
    DIR *processes = opendir("/proc");
    if (!processes)
        return;
    const pid_t self = getpid();
    while (dirent *entry = readdir(processes)) {
        char *end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        char path[64];
        snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE *file = fopen(path, "r");
        if (!file)
            continue;
        char line[256];
        size_t length = fread(line, 1, sizeof line - 1, file);
        fclose(file);
        line[length] = '\0';
        // "pid (name) state parent ...": the name may hold anything, so the
        // fields are read after its last parenthesis.
        const char *nameEnd = strrchr(line, ')');
        char state;
        long parent;
        if (nameEnd && sscanf(nameEnd + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            kill((pid_t)pid, SIGKILL); // it shares the program's handlers: only a kill ends it
    }
    closedir(processes);
}

// SDL_ShowMessageBox's result, -1 without showing when the program was
// already asked to end.
int ShowBox(const SDL_MessageBoxData &box, int *chosen)
{
    if (win32::TerminationRequested())
        return -1;
    std::mutex lock;
    std::condition_variable closed;
    bool shown = false;
    std::thread watcher([&] {
        std::unique_lock<std::mutex> hold(lock);
        // Looked at again until the box returns: its process may not exist
        // yet when the request comes.
        while (!closed.wait_for(hold, std::chrono::milliseconds(10), [&] { return shown; }))
            if (win32::TerminationRequested())
                EndBoxProcesses();
    });
    int result = SDL_ShowMessageBox(&box, chosen);
    {
        std::lock_guard<std::mutex> hold(lock);
        shown = true;
    }
    closed.notify_all();
    watcher.join();
    return win32::TerminationRequested() ? -1 : result;
}

} // namespace

namespace win32 {

bool DisplayAsk(const char *title, const char *text, const char *yes, const char *no, bool *yesChosen)
{
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, yes},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, no},
    };
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = title;
    box.message = text;
    box.numbuttons = 2;
    box.buttons = buttons;
    int chosen = -1;
    if (ShowBox(box, &chosen) != 0)
        return false;
    *yesChosen = chosen == IDOK;
    return true;
}

void DisplayMessage(const char *caption, const char *text)
{
    const SDL_MessageBoxButtonData ok = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = caption;
    box.message = text;
    box.numbuttons = 1;
    box.buttons = &ok;
    int chosen = -1;
    ShowBox(box, &chosen);
}

} // namespace win32
