// gamefixture.h - what the game's tests share: resetting the platform's
// hooks, closing the game's windows and the engine's file-system manager
// between starts, and an engine started by the game's own engine system on
// the game's window.
#ifndef TESTS_SUPPORT_GAME_GAMEFIXTURE_H
#define TESTS_SUPPORT_GAME_GAMEFIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cenginesystem.h"
#include "app/csystem.h"
#include "geimage.h"

// Every platform hook back to normal.
void ResetPlatformHooks();
// Destroys the window (if live) and removes the quit message its window
// procedure posts, with everything else queued.
void CloseWindowAndDrain(HWND window);

// A new empty folder below the system's temporary folder, ending in "/".
std::string MakeTempFolder();
// Removes the folder and everything in it.
void RemoveTempFolder(const std::string &folder);
// A 4 x 4 picture of one colour written with the writer (GtPNGImageWrite or
// GtBMPImageWrite) while an engine is started; TRUE when written.
typedef GeImage *(*ImageWriter)(GeImage *image, const GeChar *name);
bool WriteSquareImage(const std::string &path, ImageWriter writer);
// A file's bytes, and a file made of bytes.
std::vector<unsigned char> ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::vector<unsigned char> &bytes);

// The application's two windows and the engine started on the second one,
// as CSystem::Init does, without the other managers.
class GameEngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs before the engine starts: the place to change its masks.
    virtual void ConfigureEngine(CEngineSystem &) {}

    CSystem *system = nullptr;
    CEngineSystem *engine = nullptr;
    HWND firstWindow = NULL;
    bool engineStarted = false;
};

// The engine above with a new temporary folder (ending in "/") as its image
// path, removed with everything in it at the end.
class GameEngineFolderTest : public GameEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string folder;
};

// The game's own lines ("PiloTumbo: ...") in captured standard error; the
// PNG library may add lines of its own.
int GameLineCount(const std::string &text);

#endif
