// shippedmaps.cpp - the shipped boards: trees 0 to 5 and the special tile 6,
// which takes the centre, where the middle row, the middle column and both
// diagonals meet. Map 1 is the 5 x 5 board, map 2 the 7 x 7 one.
#include "rules/shippedmaps.h"

namespace
{
struct ShippedMap
{
    int size;
    const char *tiles;
};

const ShippedMap kMaps[SHIPPED_MAPS] = {
    {5, "0 1 2 3 4\n"
        "1 0 5 0 1\n"
        "2 5 6 5 2\n"
        "1 0 5 0 1\n"
        "4 3 2 1 0\n"},
    {7, "0 1 2 3 4 5 0\n"
        "1 2 0 4 0 3 1\n"
        "2 0 5 1 5 0 2\n"
        "3 4 1 6 1 4 3\n"
        "2 0 5 1 5 0 2\n"
        "1 3 0 4 0 2 1\n"
        "0 5 4 3 2 1 0\n"},
};

bool IsShipped(int map) { return map >= 1 && map <= SHIPPED_MAPS; }
} // namespace

int ShippedBoardSize(int map) { return IsShipped(map) ? kMaps[map - 1].size : 0; }

std::string ShippedMapText(int map)
{
    if (!IsShipped(map))
        return std::string();
    return std::to_string(kMaps[map - 1].size) + "\n" + kMaps[map - 1].tiles;
}
