// boarddigest.cpp - the turn-end line of a network match and the watch that
// finds turn ends.
#include "boarddigest.h"

#include <algorithm>
#include <cstdio>

#include "match/cboard.h"
#include "match/cgamescene.h"
#include "match/ctile.h"
#include "match/ctileobject.h"
#include "match/ctreefolk.h"

namespace
{
// '.' free, '0'..'3' a player's, 's' stone; then '-' nothing planted, 't' a
// tree or stone, 'S' the special tile's tree-folk.
void AppendTile(std::string *line, const CTile *tile)
{
    const int owner = tile->GetOwner();
    *line += owner == TILE_FREE ? '.' : owner == TILE_STONE ? 's' : (char)('0' + owner);
    const CTileObject *object = tile->GetTileObject();
    *line += object == nullptr ? '-' : object->IsSpecial() ? 'S' : 't';
}
} // namespace

std::string BoardDigest(const CGameScene &scene)
{
    char head[96];
    std::snprintf(head, sizeof head, "turn %d state %d shot %d winner %d wind %.2f %.2f tiles ",
                  (int)scene.GetTurn(), (int)scene.GetMatchState(), (int)scene.GetShotResult(),
                  (int)scene.GetWinner(), (double)scene.GetWindDir(), (double)scene.GetWindPower());
    std::string line = head;
    const CBoard *board = scene.GetBoard();
    int counts[CGameScene::MAX_PLAYERS] = {};
    const int size = board ? (int)board->GetSize() : 0;
    for (int j = 0; j < size; ++j)
    {
        for (int i = 0; i < size; ++i)
        {
            const CTile *tile = board->GetTile(i, j);
            AppendTile(&line, tile);
            const int owner = tile->GetOwner();
            if (owner >= 0 && owner < CGameScene::MAX_PLAYERS)
            {
                ++counts[owner];
            }
        }
        line += j + 1 < size ? "/" : "";
    }
    for (int p = 0; p < CGameScene::MAX_PLAYERS; ++p)
    {
        const CTreeFolk *character = scene.GetCharacter(p);
        if (character == nullptr)
        {
            continue;
        }
        // The order of a player's slots may differ between clients (only the
        // thrower knows which slot it threw from); the kinds may not.
        int kinds[CTreeFolk::FRUIT_SLOTS];
        for (int n = 0; n < CTreeFolk::FRUIT_SLOTS; ++n)
        {
            kinds[n] = (int)character->GetFruitSlot(n);
        }
        std::sort(kinds, kinds + CTreeFolk::FRUIT_SLOTS);
        char player[48];
        std::snprintf(player, sizeof player, " p%d %d tiles fruit %d%d%d", p, counts[p], kinds[0], kinds[1], kinds[2]);
        line += player;
    }
    return line;
}

bool TurnEndWatch::Ended(const CGameScene &scene)
{
    const int state = (int)scene.GetMatchState();
    const bool ended = state != m_state &&
                       ((m_state == MATCH_DECISION && state == MATCH_MOVE) || state == MATCH_GAME_OVER);
    m_state = state;
    return ended;
}
