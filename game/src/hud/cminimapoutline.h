// cminimapoutline.h - the mini-map: one small square per board tile in the
// tile's colour, turned so that the local player's side of the board is
// nearest the bottom of the map, inside its frame picture.
#ifndef GAME_SRC_CMINIMAPOUTLINE_H
#define GAME_SRC_CMINIMAPOUTLINE_H

#include "base/mapfile.h"
#include "hud/cinterfacewidget.h"

class CMiniMapOutLine : public CInterfaceWidget
{
public:
    CMiniMapOutLine();
    ~CMiniMapOutLine() override = default;

    // The 64 markers, then the frame picture at its place.
    bool Init() override;
    void Destroy() override;
    // Places and colours the markers of the board's N x N tiles.
    bool Update() override;
    void Render() override;
    void SetYaw(GeReal sideYaw) { m_fYaw = sideYaw; }
    CMiniMap *GetMarker(GeInt32 i, GeInt32 j) const;

    // The board tile that marker (i, j) shows on a board of size n, seen
    // from the side of the yaw; the yaws are compared exactly.
    static void ShownTile(GeInt32 n, GeReal sideYaw, GeInt32 i, GeInt32 j, GeInt32 *tileI, GeInt32 *tileJ);

private:
    // The board's size, within the markers there are.
    static GeInt32 BoardSize();

    CMiniMap *m_pMarker[MAP_MAX_SIZE][MAP_MAX_SIZE];
    GeReal m_fYaw;
};

#endif
