// matchbot.h - a scripted player for network matches. On each of its own
// turns it draws a plan from its starting value and the number of its turns
// so far (so a run that goes faster or slower plays the same throws): walk a
// little one way, stand, press the left button, let the elevation swing, drag
// and release, aimed so that the throw mostly lands on the board; about one
// turn in eight (unless told not to) it does nothing and lets the turn time
// run out. Now and then it shows an emoticon, on any turn. It never changes
// fruit slots. It answers, step by step, the input it holds for the coming
// step; whoever drives the program turns changes of that input into presses
// and releases.
#ifndef TESTS_SUPPORT_GAME_MATCHBOT_H
#define TESTS_SUPPORT_GAME_MATCHBOT_H

#include <cstdint>

class CGameScene;

struct BotInput
{
    // DirectInput key codes held (0 for none): a walking key and an
    // emoticon key.
    int walkKey = 0;
    int emoticonKey = 0;
    bool leftButton = false;
    // Client pixels.
    long cursorX = 400;
    long cursorY = 200;
};

class MatchBot
{
public:
    // Without time-outs a match plays alike in every run: a time-out ends a
    // turn without putting the creature where the turn player saw it, so the
    // next thrower's creature has flown for as long as the others' 311 took
    // to arrive.
    explicit MatchBot(uint32_t seed, bool timeOuts = true);
    // The input for the step after this one, from the match as it stands;
    // ownIndex is this client's player.
    BotInput Next(const CGameScene &scene, int ownIndex);

private:
    enum Phase
    {
        IDLE,
        WALK,
        STAND,
        AIM,
        RELEASED,
        WAIT_OUT
    };

    static uint32_t Draw(uint32_t *state, uint32_t range);
    void Plan();

    uint32_t m_seed;
    bool m_timeOuts;
    uint32_t m_emoticonState;
    int m_turns = 0;
    Phase m_phase = IDLE;
    int m_steps = 0; // left in the phase
    BotInput m_input;
    int m_walkKey = 0, m_walkSteps = 0, m_standSteps = 0, m_aimSteps = 0;
    long m_dragX = 0, m_dragY = 0;
    int m_emoticonSteps = 0;
};

#endif
