// gamefixture.cpp - the game tests' shared set-up and clean-up.
#include "gamefixture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/testing.h"
#include "tool/fsyst/gtfsmgr.h"

// Resets the window, Direct3D and input hooks and removes the fullscreen variable, so each test
// starts and ends with the same hooks whatever the previous test changed.
void ResetPlatformHooks()
{
    Win32TestReset();
    D3D9TestReset();
    DInputTestReset();
    unsetenv("PILOTUMBO_FULLSCREEN");
}

std::string MakeTempFolder()
{
    const char *root = getenv("TMPDIR");
    // TMPDIR is used only when it is set and not empty; otherwise /tmp is used.
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/pilotumbo_game_XXXXXX";
    // mkdtemp replaces the Xs in place, so it needs a writable copy that ends in a null character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
    {
        // An empty string means the folder could not be made; RemoveTempFolder does nothing with
        // it.
        return std::string();
    }
    return std::string(name.data()) + "/";
}

void RemoveTempFolder(const std::string &folder)
{
    if (folder.empty())
    {
        return;
    }
    if (DIR *dir = opendir(folder.c_str()))
    {
        while (dirent *entry = readdir(dir))
        {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            {
                continue;
            }
            std::string path = folder + entry->d_name;
            // unlink fails on a folder, and such an entry is then emptied and removed recursively
            // with "/" added. Any remaining failures are ignored.
            if (unlink(path.c_str()) != 0)
            {
                RemoveTempFolder(path + "/");
            }
        }
        closedir(dir);
    }
    // The folder is removed only after its contents, and a failure here is ignored as well.
    rmdir(folder.c_str());
}

bool WriteSquareImage(const std::string &path, ImageWriter writer)
{
    GeImage *image = GeImageCreate(4, 4, 32);
    if (image == nullptr || GeImageAllocatePixels(image) == nullptr)
    {
        return false;
    }
    for (int y = 0; y < 4; ++y)
    {
        GeRGBA *row = (GeRGBA *)(GeImageGetPixels(image) + y * GeImageGetStride(image));
        for (int x = 0; x < 4; ++x)
        {
            row[x] = GeRGBA{200, 40, 40, 255};
        }
    }
    // The writer chooses the file format; a non-null result from it counts as written.
    bool written = writer(image, path.c_str()) != nullptr;
    GeImageDestroy(image);
    return written;
}

std::vector<unsigned char> ReadBytes(const std::string &path)
{
    std::vector<unsigned char> bytes;
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    if (FILE *file = fopen(path.c_str(), "rb"))
    {
        int c;
        while ((c = fgetc(file)) != EOF)
        {
            bytes.push_back((unsigned char)c);
        }
        fclose(file);
    }
    return bytes;
}

void WriteBytes(const std::string &path, const std::vector<unsigned char> &bytes)
{
    if (FILE *file = fopen(path.c_str(), "wb"))
    {
        // An empty vector still creates or truncates the file, without writing to it.
        if (!bytes.empty())
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
        }
        fclose(file);
    }
}

void CloseWindowAndDrain(HWND window)
{
    if (window && IsWindow(window))
    {
        DestroyWindow(window);
    }
    MSG msg;
    // Every queued message is taken off, including the quit message that destroying the window
    // posts.
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
    {
    }
}

void GameEngineTest::SetUp()
{
    ResetPlatformHooks();
    system = new CSystem();
    // The first window is remembered before the main window is created, so TearDown can close
    // both.
    system->RegisterWindow();
    firstWindow = system->GetWindow();
    system->CreateMainWindow();
    ASSERT_NE(system->GetWindow(), (HWND)NULL);
    engine = new CEngineSystem();
    ConfigureEngine(*engine);
    engineStarted = engine->Init();
    ASSERT_TRUE(engineStarted);
}

void GameEngineTest::TearDown()
{
    // The engine is null when SetUp stopped before creating it.
    if (engine)
    {
        engine->Destroy();
        delete engine;
    }
    // The engine system leaves the file-system manager open, as the game
    // (which starts once) does not mind.
    GtFSManagerClose();
    if (system)
    {
        CloseWindowAndDrain(system->GetWindow());
        CloseWindowAndDrain(firstWindow);
        delete system;
    }
    ResetPlatformHooks();
}

void GameEngineFolderTest::SetUp()
{
    GameEngineTest::SetUp();
    // After a fatal failure no folder is made, and TearDown's RemoveTempFolder skips the empty
    // name.
    if (HasFatalFailure())
    {
        return;
    }
    folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    engine->SetImagePath(folder.c_str());
}

void GameEngineFolderTest::TearDown()
{
    // The folder is removed before the engine is torn down.
    RemoveTempFolder(folder);
    GameEngineTest::TearDown();
}

int GameLineCount(const std::string &text)
{
    int lines = 0;
    // The search resumes one character past each match and counts every occurrence, not only those
    // that start a line.
    for (size_t at = text.find("PiloTumbo: "); at != std::string::npos; at = text.find("PiloTumbo: ", at + 1))
    {
        ++lines;
    }
    return lines;
}
