// cmappreview.h - the room's preview of the chosen map: a grid of N x N
// mini-map markers, N being the board size the map file begins with (the
// tile types are not read), and the previous/next map choice between maps
// 1 and 2, allowed at most once every 20 update steps.
#ifndef GAME_SRC_CMAPPREVIEW_H
#define GAME_SRC_CMAPPREVIEW_H

#include "plcore/getypes.h"

class CMiniMap;

class CMapPreview
{
public:
    enum
    {
        GRID = 8,    // the markers made, GRID x GRID
        MAP_COUNT = 2
    };

    CMapPreview();

    // Makes the 64 markers.
    void Init();
    // Shows map `map` (".\Data\Map0<map>.Dat"): the size is read and the
    // first N x N markers are laid out. A file that cannot be opened or
    // whose size is not an odd number from 1 to 7 shows no grid and is
    // reported in one line.
    void Load(GeInt32 map);
    // The map before or after this one (1 and 2 in a ring), from the 20th
    // update step after the last change on.
    void PrevMap();
    void NextMap();
    GeInt32 GetMap() const { return iMap; }
    // N, or 0 when no grid is shown.
    GeInt32 GetSize() const { return iSize; }
    CMiniMap *GetTile(GeInt32 i, GeInt32 j) const { return kTile[i][j]; }
    void Update();
    void Render();
    // Destroys and deletes the 64 markers.
    void Destroy();

private:
    void ChangeMap(GeInt32 map);

    GeInt32 iMap;
    GeInt32 iSize;
    CMiniMap *kTile[GRID][GRID];
    GeReal fGuard;
};

// Reads the board size that begins the map file at path (through the game's
// path rules). False, with one line on standard error, when the file cannot
// be opened or does not begin with an odd number from 1 to 7.
bool ReadMapPreviewSize(const char *path, GeInt32 *size);

#endif
