// message_box.cpp - the message boxes on the display, SDL's. SDL shows each
// in a process of its own, which is ended once the program is asked to end
// (box_process.cpp): the box then closes unanswered, as a modal loop ends on
// the quit message on the platform.
#include <SDL.h>

#include "internal.h"

namespace {

// SDL_ShowMessageBox's result, -1 without showing when the program was
// already asked to end or once it is.
int ShowBox(const SDL_MessageBoxData &box, int *chosen)
{
    return win32::RunBoxProcess([&] { return SDL_ShowMessageBox(&box, chosen); });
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
