// datafolder_test.cpp - the built program started in a folder without the
// game's data (as from the checkout's root), or with only part of it: one
// line says where it looked, what it lacks and how the game is started, and
// the program ends at once, unsuccessful.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "childprocess.h"
#include "gamefixture.h"

namespace
{
// The game needs each of its three folders: a folder short of any is told,
// naming those it lacks.
TEST(ProgramDataFolderTest, AFolderWithoutTheDataIsToldInOneLine)
{
    const struct
    {
        std::vector<const char *> present;
        const char *lacking;
    } cases[] = {
        {{}, "Data, Image or Sound"},
        {{"Data", "Sound"}, "Image"},
        {{"Image"}, "Data or Sound"},
        {{"Data", "Image"}, "Sound"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.lacking);
        const std::string folder = MakeTempFolder();
        ASSERT_FALSE(folder.empty());
        for (const char *present : c.present)
        {
            ASSERT_EQ(mkdir((folder + present).c_str(), 0755), 0);
        }
        char resolved[PATH_MAX];
        ASSERT_NE(realpath(folder.c_str(), resolved), nullptr);
        ChildProcess program;
        ASSERT_TRUE(program.Start({PILOTUMBO_PROGRAM}, folder, folder + "output.txt"));
        EXPECT_EQ(program.Wait(10000), 1);
        std::ifstream in(folder + "output.txt");
        std::stringstream output;
        output << in.rdbuf();
        EXPECT_EQ(output.str(), "PiloTumbo: start-up failed: no game data in " + std::string(resolved) + " (no " +
                                    c.lacking +
                                    " folder); ./run.sh makes it and starts the game in build-release/play\n");
        RemoveTempFolder(folder);
    }
}
} // namespace
