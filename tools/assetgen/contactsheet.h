// contactsheet.h - one PNG that shows a generated set at a glance: every
// picture on a checkerboard with its name, then thumbnails drawn by the
// engine on the software device: each model, each animation at three times,
// the tree-folk aiming with each held fruit, and the level from the game's
// cameras.
#ifndef TOOLS_ASSETGEN_CONTACTSHEET_H
#define TOOLS_ASSETGEN_CONTACTSHEET_H

#include <string>

// Reads the set below the folder; false when something could not be read or
// the sheet could not be written.
bool WriteContactSheet(const std::string &folder, const std::string &sheetFile);

#endif
