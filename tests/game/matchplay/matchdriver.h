// matchdriver.h - the match on the whole application, for scripted play:
// the application started on the test clock in the generated game data,
// the match entered as the loading screen enters it, and passes of the
// application's frame that update once and draw only when asked (the frame
// limiter draws only while its accumulator is negative, so the clock moves
// a little more or a little less than one step). Input reaches the game only
// through the platform's injected events.
#ifndef TESTS_GAME_MATCHPLAY_MATCHDRIVER_H
#define TESTS_GAME_MATCHPLAY_MATCHDRIVER_H

#include <memory>

#include "assetsets.h"
#include "app/csystem.h"
#include "match/cgamescene.h"
#include "support/framecompare.h"

class MatchDriver
{
public:
    MatchDriver();
    ~MatchDriver();
    MatchDriver(const MatchDriver &) = delete;
    MatchDriver &operator=(const MatchDriver &) = delete;

    // The application in set "a" of the generated data (the working folder
    // until the driver is destroyed), then a single-play match of the
    // players on map 1 with the game's generators started from the given value.
    // False when any of it failed.
    bool Start(unsigned seed, GeInt32 players);
    // One pass of the application's frame; it updates once, and draws and
    // shows the frame only when asked.
    void Pass(bool draw = false);
    // Update steps since the match was entered.
    long Steps() const { return steps; }
    // Frames drawn since the match was entered.
    unsigned Draws() const;

    // The match, or NULL once another scene replaced it.
    CGameScene *Scene() const;
    HWND Window() const { return system ? system->GetWindow() : NULL; }
    // The scene the application changed to after the match (0 for none) and
    // the match step after which it did.
    static int NextScene();
    static long NextSceneStep();
    // Effects of the type alive now.
    static int CountEffects(int type);
    // The last shown frame cropped to the rectangle, each square of shrink
    // x shrink pixels averaged into one.
    Frame Presented(unsigned left, unsigned top, unsigned width, unsigned height, unsigned shrink) const;

private:
    std::unique_ptr<WorkingFolder> folder;
    CSystem *system = nullptr;
    float accumulator = 0.0f; // the frame limiter's, computed alike
    long steps = 0;
    unsigned drawsAtStart = 0;
};

#endif
