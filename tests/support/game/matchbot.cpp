// matchbot.cpp - the scripted player's turn plan and its emoticons.
#include "matchbot.h"

#include "match/cgamescene.h"

namespace
{
const long kPressX = 400;
const long kPressY = 200;
const int kEmoticonKeys[4] = {MATCH_KEY_Q, MATCH_KEY_W, MATCH_KEY_E, MATCH_KEY_R};
} // namespace

MatchBot::MatchBot(uint32_t seed, bool timeOuts)
    : m_seed(seed), m_timeOuts(timeOuts), m_emoticonState(seed * 2654435761u + 1u)
{
}

uint32_t MatchBot::Draw(uint32_t *state, uint32_t range)
{
    // A generator of the bot's own, apart from both of the game's.
    *state ^= *state << 13;
    *state ^= *state >> 17;
    *state ^= *state << 5;
    return *state % range;
}

void MatchBot::Plan()
{
    uint32_t plan = ((m_seed * 2654435761u) ^ ((uint32_t)++m_turns * 40503u)) | 1u;
    if (Draw(&plan, 8) == 0 && m_timeOuts)
    {
        m_phase = WAIT_OUT;
        return;
    }
    m_walkKey = Draw(&plan, 3) == 0 ? 0 : Draw(&plan, 2) == 0 ? MATCH_KEY_A : MATCH_KEY_D;
    m_walkSteps = 1 + (int)Draw(&plan, 40);
    m_standSteps = 2 + (int)Draw(&plan, 20);
    // Aimed at the board: the elevation swings 1.5 degrees a step, so 9 to
    // 37.5 degrees, and a drag of 50 to 167 pixels down gives power 25 to
    // 84 and a yaw within 27 degrees of the middle line. Such a throw comes
    // down some 100 to 600 units ahead, where the board lies (its near edge
    // 60 ahead, its far edge 660), and is aloft too briefly for the wind to
    // carry it far; steep lobs drift off the board in the wind, and wide
    // yaws leave it by the side.
    m_aimSteps = 6 + (int)Draw(&plan, 20);
    m_dragY = 50 + (long)Draw(&plan, 100);
    m_dragX = (long)Draw(&plan, (uint32_t)m_dragY + 1) - m_dragY / 2;
    m_phase = m_walkKey ? WALK : STAND;
    m_steps = m_walkKey ? m_walkSteps : m_standSteps;
}

BotInput MatchBot::Next(const CGameScene &scene, int ownIndex)
{
    m_input.emoticonKey = 0;
    if (--m_emoticonSteps < 0)
    {
        m_emoticonSteps = 200 + (int)Draw(&m_emoticonState, 400);
        m_input.emoticonKey = kEmoticonKeys[Draw(&m_emoticonState, 4)];
    }
    const bool ownTurn = scene.IsStarted() && scene.GetTurn() == ownIndex;
    const int state = scene.GetMatchState();
    if (!ownTurn || (state != MATCH_MOVE && state != MATCH_AIM))
    {
        // The turn is over (or someone else's): the next own turn plans anew.
        if (m_phase != IDLE && (state == MATCH_FLIGHT || state == MATCH_DECISION || !ownTurn))
        {
            m_phase = IDLE;
        }
        m_input.walkKey = 0;
        m_input.leftButton = false;
        return m_input;
    }
    if (m_phase == IDLE)
    {
        Plan();
    }
    switch (m_phase)
    {
    case WALK:
        m_input.walkKey = m_walkKey;
        if (--m_steps <= 0)
        {
            m_phase = STAND;
            m_steps = m_standSteps;
        }
        break;
    case STAND:
        m_input.walkKey = 0;
        m_input.cursorX = kPressX;
        m_input.cursorY = kPressY;
        if (--m_steps <= 0)
        {
            m_input.leftButton = true;
            m_phase = AIM;
            m_steps = m_aimSteps;
        }
        break;
    case AIM:
        m_input.cursorX = kPressX + m_dragX;
        m_input.cursorY = kPressY + m_dragY;
        if (--m_steps <= 0)
        {
            m_input.leftButton = false;
            m_phase = RELEASED;
        }
        break;
    case RELEASED:
    case WAIT_OUT:
    case IDLE:
        break;
    }
    return m_input;
}
