// shippedmaps.h - the two maps the game comes with, as the asset generator
// writes them to ".\Data\Map01.Dat" and ".\Data\Map02.Dat" and as the test
// server takes their board sizes: the host chooses among these.
#ifndef GAME_SRC_RULES_SHIPPEDMAPS_H
#define GAME_SRC_RULES_SHIPPEDMAPS_H

#include <string>

enum
{
    SHIPPED_MAPS = 2 // maps 1 and 2
};

// The map's board size N; 0 for a map number outside 1..2.
int ShippedBoardSize(int map);
// The map file's text: N, then N x N tile types 0 to 6 row by row; empty
// for a map number outside 1..2.
std::string ShippedMapText(int map);

#endif
