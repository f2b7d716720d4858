// cmappreview.h - the room's preview of the chosen map: a grid of N x N
// mini-map markers, N being the board size of the map file as the match
// reads it (the tile types are not shown), or a notice in its place when
// the match would refuse the file, and the previous/next map choice between
// maps 1 and 2, allowed at most once every 20 update steps.
#ifndef GAME_SRC_CMAPPREVIEW_H
#define GAME_SRC_CMAPPREVIEW_H

#include "hud/cinterfacewidget.h"
#include "plcore/getypes.h"

class CMiniMap;

// Shown where the board would be while the map's file cannot be read: the
// host's says that no match starts on it (its Start is greyed), a guest's
// that the match may start without it (the host may start on a map it
// reads).
class CMapNotice : public CInterfaceWidget
{
public:
    explicit CMapNotice(bool guest = false) : CInterfaceWidget(guest ? "Room/NoMapGuest.png" : "Room/NoMap.png", 9) {}
};

class CMapPreview
{
public:
    enum
    {
        GRID = 8,    // the markers made, GRID x GRID
        MAP_COUNT = 2
    };

    CMapPreview();

    // Makes the 64 markers and the two notices.
    void Init();
    // Shows map `map` (".\Data\Map0<map>.Dat"): the file is read as the
    // match reads it and the first N x N markers are laid out. A file the
    // match would refuse shows the notice in place of the grid and is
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
    // Which notice a refused map shows: a guest's or (by default) the host's.
    void SetGuest(bool guest) { bGuest = guest; }
    // The notice a refused map shows now.
    CMapNotice *GetNotice() const { return bGuest ? kGuestNotice : kNotice; }
    void Update();
    void Render();
    // Destroys and deletes the 64 markers and the notices.
    void Destroy();

private:
    void ChangeMap(GeInt32 map);

    GeInt32 iMap;
    GeInt32 iSize;
    CMiniMap *kTile[GRID][GRID];
    CMapNotice *kNotice;
    CMapNotice *kGuestNotice;
    bool bGuest;
    GeReal fGuard;
};

#endif
