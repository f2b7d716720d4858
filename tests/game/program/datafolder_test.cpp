// datafolder_test.cpp - the built program started in a folder without the
// game's data (as from the checkout's root): one line says where it looked
// and how the game is started, and the program ends at once, unsuccessful.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "childprocess.h"
#include "gamefixture.h"

namespace
{
TEST(ProgramDataFolderTest, AFolderWithoutTheDataIsToldInOneLine)
{
    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(folder.c_str(), resolved), nullptr);
    ChildProcess program;
    ASSERT_TRUE(program.Start({PILOTUMBO_PROGRAM}, folder, folder + "output.txt"));
    EXPECT_EQ(program.Wait(10000), 1);
    std::ifstream in(folder + "output.txt");
    std::stringstream output;
    output << in.rdbuf();
    EXPECT_EQ(output.str(), "PiloTumbo: start-up failed: no game data in " + std::string(resolved) +
                                " (no Data, Image or Sound folder); ./run.sh makes it and starts the game in "
                                "build-release/play\n");
    RemoveTempFolder(folder);
}
} // namespace
