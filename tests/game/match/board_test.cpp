// board_test.cpp - the board from map files (placement, and every kind of
// bad file refused with its message, leaving the board empty and the play
// settings untouched) and the two winner rules.
#include <gtest/gtest.h>

#include "match/cboard.h"
#include "match/ctile.h"
#include "playfixture.h"

namespace
{
// A 5 x 5 map: the first number is the side, then 25 tile types read row after row. The centre
// tile (2, 2) has type 6, and the rest are 0 to 5.
const char kMap5[] = "5\n0 1 2 3 4\n1 0 5 0 1\n2 5 6 5 2\n1 0 5 0 1\n4 3 2 1 0\n";

// Builds a 7 x 7 map in which the tile on row i, column j has type (i + j) % 7. For example, row 2
// reads "2 3 4 5 6 0 1". Entries in a row are separated by one space and each row ends with
// lineEnd, so the same board can be written with LF or CRLF endings.
std::string Map7(const char *lineEnd)
{
    std::string text = std::string("7") + lineEnd;
    for (int i = 0; i < 7; ++i)
    {
        for (int j = 0; j < 7; ++j)
        {
            text += std::to_string((i + j) % 7) + (j < 6 ? " " : lineEnd);
        }
    }
    return text;
}

// Each test gets a new CBoard, initialised after PlayTest's own set-up and destroyed and deleted
// before PlayTest tears down. This keeps the board's lifetime inside the fixture's world.
class BoardTest : public PlayTest
{
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        board = new CBoard();
        board->Init();
    }
    void TearDown() override
    {
        board->Destroy();
        delete board;
        PlayTest::TearDown();
    }

    // A loaded 5 x 5 or 7 x 7 board where the owners are given row by row:
    // '.' free, 's' a stone, '0'..'3' a player.
    void Own(const std::vector<std::string> &rows)
    {
        // Any row count other than 5 loads the 7 x 7 map, so callers give exactly 5 or 7 rows.
        WriteText("Data/Own.Dat", rows.size() == 5 ? kMap5 : Map7("\n"));
        // Load is given a backslash path with a leading ".\\", while WriteText uses the
        // forward-slash form. The refusal message expected further down names the file in the
        // forward-slash form.
        ASSERT_TRUE(board->Load(".\\Data\\Own.Dat"));
        for (size_t i = 0; i < rows.size(); ++i)
        {
            for (size_t j = 0; j < rows[i].size(); ++j)
            {
                CTile *tile = board->GetTile((GeInt32)i, (GeInt32)j);
                char c = rows[i][j];
                if (c == 's')
                {
                    // A third argument of 1 lays a stone. Although the owner argument is 0 here,
                    // the "stones count for nobody" case shows stones add nothing to player 0.
                    tile->Take(0, 0, 1);
                }
                else if (c != '.')
                {
                    // The digit becomes the player number with no check against the player count,
                    // which the "tiles of absent players" case relies on.
                    tile->Take(c - '0', 0, 0);
                }
            }
        }
    }

    CBoard *board = nullptr;
};

TEST_F(BoardTest, MapsPlaceTileIJAtTheirCellsAroundTheOrigin)
{
    struct Case
    {
        const char *what;
        std::string text;
        int size;
    } cases[] = {{"5 x 5", kMap5, 5}, {"7 x 7 LF", Map7("\n"), 7}, {"7 x 7 CRLF", Map7("\r\n"), 7}};
    for (const Case &c : cases)
    {
        // Labels any failure with the case name, since all three maps share one test.
        SCOPED_TRACE(c.what);
        WriteText("Data/Map01.Dat", c.text);
        ASSERT_TRUE(board->Load(".\\Data\\Map01.Dat"));
        ASSERT_EQ(board->GetSize(), c.size);
        // Loading also writes the size into the shared play info.
        EXPECT_EQ(info->GetBoardSize(), c.size);
        // The half-width in cells. For 5, h = 2, so tile (0, 0) sits at x = z = -240 and (4, 4) at
        // +240; for 7, h = 3 and tile (0, 6) sits at x = -360, z = 360.
        const GeReal h = (c.size - 1) / 2.0f;
        for (int i = 0; i < c.size; ++i)
        {
            for (int j = 0; j < c.size; ++j)
            {
                CTile *tile = board->GetTile(i, j);
                ASSERT_NE(tile, nullptr);
                GeV3d at;
                tile->GetPosition(&at);
                // i runs along x and j along z, 120 units apart, with the board centred on the
                // origin and lying at height 0.
                EXPECT_EQ(at.x, (i - h) * 120.0f);
                EXPECT_EQ(at.y, 0.0f);
                EXPECT_EQ(at.z, (j - h) * 120.0f);
                EXPECT_EQ(tile->GetOwner(), TILE_FREE);
            }
        }
        // An index out of range in either coordinate, or in both, gives null rather than wrapping
        // to another tile.
        EXPECT_EQ(board->GetTile(-1, 0), nullptr);
        EXPECT_EQ(board->GetTile(0, c.size), nullptr);
        EXPECT_EQ(board->GetTile(c.size, c.size), nullptr);
    }
    // The board now holds the last case, the CRLF 7 x 7 map. There (1, 2) has type (1 + 2) % 7 =
    // 3, showing that CR characters do not shift the values read.
    EXPECT_EQ(board->GetTile(0, 0)->GetType(), 0);
    EXPECT_EQ(board->GetTile(1, 2)->GetType(), 3);
}

TEST_F(BoardTest, BadMapFilesAreRefusedWithTheirMessage)
{
    // The 4 x 4 and 9 x 9 cases are refused on their size before any tiles are read, even though
    // their tile lists are short. The last case puts all nine types on one line and still names
    // the ninth one tile (2, 2), so entries are counted in order whatever the line breaks.
    struct Case
    {
        const char *text; // NULL: no file
        const char *message;
    } cases[] = {
        {nullptr, "the file cannot be opened"},
        {"0\n", "board size 0 (expected an odd number from 1 to 7)"},
        {"4\n0 0 0 0\n", "board size 4 (expected an odd number from 1 to 7)"},
        {"9\n0\n", "board size 9 (expected an odd number from 1 to 7)"},
        {"-1\n", "board size -1 (expected an odd number from 1 to 7)"},
        {"2147483648\n", "\"2147483648\" for the board size is past the integer range"},
        {"", "the file ends before the board size"},
        {"3\n0 0 0\n0 7 0\n0 0 0\n", "tile (1, 1) has type 7 (expected 0 to 6)"},
        {"3\n0 0 0\n0 0 0\n0 0 -1\n", "tile (2, 2) has type -1 (expected 0 to 6)"},
        {"3\n0 0 0\n0 0 0\n0 0\n", "the file ends before tile (2, 2)"},
        {"3\n0 0 0\n0 one 0\n0 0 0\n", "\"one\" for tile (1, 1) is not a whole number"},
        {"3\n0 0 0 0 0 0 0 0 99999999999\n", "\"99999999999\" for tile (2, 2) is past the integer range"},
    };
    // 42 is a size no map can have. After every refusal, the check below proves that Load left the
    // shared setting alone.
    info->SetBoardSize(42);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.message);
        // Removing the file first means the null-text case really finds no file, and a file left
        // by an earlier case never carries over.
        remove("Data/Map02.Dat");
        if (c.text)
        {
            WriteText("Data/Map02.Dat", c.text);
        }
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(board->Load(".\\Data\\Map02.Dat"));
        std::string errors = ::testing::internal::GetCapturedStderr();
        // The whole of stderr must be exactly one line: the fixed prefix, the file in
        // forward-slash form, then the case's message.
        EXPECT_EQ(errors, std::string("PiloTumbo: map file \"Data/Map02.Dat\" is refused: ") + c.message + "\n");
        // A refused load leaves no size and no tiles.
        EXPECT_EQ(board->GetSize(), 0);
        EXPECT_EQ(board->GetTile(0, 0), nullptr);
        EXPECT_EQ(info->GetBoardSize(), 42);
    }
}

TEST_F(BoardTest, WordsAfterTheLastTypeAreNotRead)
{
    // Size 1 takes exactly one type, so the words after the 6 are never parsed, and no line end is
    // needed.
    WriteText("Data/Map01.Dat", "1 6 and whatever follows");
    EXPECT_TRUE(board->Load(".\\Data\\Map01.Dat"));
    EXPECT_EQ(board->GetTile(0, 0)->GetType(), 6);
}

TEST_F(BoardTest, EveryPrefixOfAMapIsRefusedUntilItsLastType)
{
    const std::string text = kMap5;
    // The index just past the last digit. For kMap5 that is the final '0', so complete is
    // text.size() - 1, and a missing trailing newline is still accepted.
    const size_t complete = text.find_last_of("0123456789") + 1;
    ::testing::internal::CaptureStderr();
    for (size_t length = 0; length <= text.size(); ++length)
    {
        MapData map;
        // ParseMapText takes a pointer and a length, so each prefix is parsed in place. Every
        // length from 0 up to the whole text is tried, and "prefix" is the name its messages use.
        EXPECT_EQ(ParseMapText(text.data(), length, "prefix", &map), length >= complete) << length;
    }
    // Every byte of the size replaced.
    for (int byte = 0; byte < 256; ++byte)
    {
        std::string changed = text;
        // Only the size character is replaced. All 256 values are checked, so every first byte
        // other than the three listed, digit or not, must be refused.
        changed[0] = (char)byte;
        MapData map;
        bool accepted = ParseMapText(changed.data(), changed.size(), "header", &map);
        // 1, 3 and 5 find enough types; 7 runs out of them.
        EXPECT_EQ(accepted, byte == '5' || byte == '3' || byte == '1') << byte;
    }
    ::testing::internal::GetCapturedStderr();
}

TEST_F(BoardTest, CountWinnerFindsTheLeaderOrADraw)
{
    struct Case
    {
        const char *what;
        int players;
        std::vector<std::string> rows;
        // -2 for a draw; otherwise the index of the player with the most tiles.
        int winner;
        std::vector<int> counts;
    } cases[] = {
        {"4-4-3 draw", 3, {"0000.", "1111.", "222..", ".....", "....."}, -2, {4, 4, 3}},
        {"4-4-3 draw, other order", 3, {"222..", "1111.", "0000.", ".....", "....."}, -2, {4, 4, 3}},
        {"5-4-4 leader", 3, {"22222", "1111.", "0000.", ".....", "....."}, 2, {4, 4, 5}},
        {"all 0 draw", 2, {".....", ".....", ".....", ".....", "....."}, -2, {0, 0}},
        {"stones count for nobody", 2, {"sssss", "sssss", "0....", "11...", "....."}, 1, {1, 2}},
        {"tiles of absent players", 1, {"3333.", "0....", ".....", ".....", "....."}, 0, {1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        info->SetPlayerCount(c.players);
        board->Init();
        Own(c.rows);
        // CountWinner both returns the winner and fills each player's result. StoreResults then
        // copies those results into the shared play info, so it has to come after CountWinner.
        EXPECT_EQ(board->CountWinner(), c.winner);
        for (int p = 0; p < c.players; ++p)
        {
            EXPECT_EQ(board->GetResult(p).iTileCount, c.counts[p]) << "player " << p;
        }
        board->StoreResults();
        for (int p = 0; p < c.players; ++p)
        {
            EXPECT_EQ(info->GetResult(p).iTileCount, c.counts[p]) << "player " << p;
        }
    }
}

// A winning line is a whole middle row, middle column or diagonal in one player's colour, on 5 x 5
// and on 7 x 7 alike. A stone, a single free tile, or a full line along the edge gives -1.
TEST_F(BoardTest, CheckCentreLinesFindsAWholeMiddleLine)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> rows;
        int winner;
    } cases[] = {
        {"middle row i = m", {".....", ".....", "11111", ".....", "....."}, 1},
        {"middle column j = m", {"..2..", "..2..", "..2..", "..2..", "..2.."}, 2},
        {"diagonal", {"3....", ".3...", "..3..", "...3.", "....3"}, 3},
        {"other diagonal", {"....0", "...0.", "..0..", ".0...", "0...."}, 0},
        {"a stone breaks a line", {".....", ".....", "11s11", ".....", "....."}, -1},
        {"an almost full line", {".....", ".....", "1111.", ".....", "....."}, -1},
        {"a full edge is no middle line", {"11111", ".....", ".....", ".....", "....."}, -1},
        {"7 x 7 middle row", {".......", ".......", ".......", "2222222", ".......", ".......", "......."}, 2},
        {"7 x 7 other diagonal",
         {"......1", ".....1.", "....1..", "...1...", "..1....", ".1.....", "1......"},
         1},
    };
    // Four players, so owners 0 to 3 are all counted.
    info->SetPlayerCount(4);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        board->Init();
        Own(c.rows);
        EXPECT_EQ(board->CheckCentreLines(), c.winner);
        for (int p = 0; p < 4; ++p)
        {
            // Only the line's owner is marked; every other player's bCentreLine stays 0, and all
            // stay 0 when no line is found.
            EXPECT_EQ(board->GetResult(p).bCentreLine, p == c.winner ? 1 : 0) << "player " << p;
        }
    }
}

} // namespace
