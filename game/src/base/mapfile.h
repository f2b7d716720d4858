// mapfile.h - the board's map files: text holding the board size N and then
// N x N tile types, whitespace-separated decimal integers, row i outer and
// column j inner. Map files come from outside, so the whole file is checked
// before the board uses any of it.
#ifndef GAME_SRC_MAPFILE_H
#define GAME_SRC_MAPFILE_H

#include "plcore/getypes.h"

enum
{
    MAP_MAX_SIZE = 8,   // the grid the board holds
    MAP_LARGEST_SIZE = 7, // the largest odd size that fits it
    MAP_TILE_TYPES = 7  // types 0 to 6
};

struct MapData
{
    GeInt32 iSize;
    GeInt32 iType[MAP_MAX_SIZE][MAP_MAX_SIZE];
};

// Reads the file (through the game's path rules) into map. On a refusal
// (missing file, N not odd from 1 to 7, a type outside 0 to 6, a value
// missing, a word that is no whole number or a number past the integer
// range) one line on standard error names the file, the value and what
// was expected, and the answer is false. Nothing after the last type is
// read.
bool ReadMapFile(const char *path, MapData *map);

// The same rules over text in memory; name is only used in the messages.
bool ParseMapText(const char *text, size_t length, const char *name, MapData *map);

#endif
