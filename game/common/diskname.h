// diskname.h - how the game names a file on the player's terminal: as the
// disk spells it. The game's paths are Windows-style (".\Data\Map01.Dat",
// "sound\Effect\Title_Click.WAV"); the platform opens them with "/" between
// folders and each part matched without regard to case, so the name told is
// the one it opened, or looked for: what exists as it exists, a missing
// rest as the game wrote it.
#ifndef GAME_COMMON_DISKNAME_H
#define GAME_COMMON_DISKNAME_H

#include <string>

std::string DiskName(const char *path);
// The same for a wide path (the music's), as UTF-8.
std::string DiskName(const wchar_t *path);

#endif
