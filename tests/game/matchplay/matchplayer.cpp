// matchplayer.cpp - the scripted player: its own integration of the fruit's
// flight and of the creature's circle, the throw it plans from them, and
// the input it injects pass by pass.
#include "matchplayer.h"

#include <cmath>

#include "match/cboard.h"
#include "match/ccreature.h"
#include "match/ccreaturemanager.h"
#include "match/cgamescene.h"
#include "match/ctile.h"
#include "match/ctreefolk.h"
#include "platform/testing.h"

namespace
{
const double kPi = 3.14159265358979323846; // the engine's rotations
const GeReal kGamePi = 3.14f;              // the game's own conversions
const GeReal kDt = 0.08f;
const GeReal kLandingHeight = 15.0f;
const GeReal kCell = 120.0f;
const LONG kAimX = 400, kAimY = 100; // where each press is made
const LONG kMaxDrag = 200;           // the drag of full power
const int kReleaseToThrow = 26;      // steps from the release to the fruit leaving the hand
// The creature's model reaches about 75 units from its centre, the fruit's
// sphere 15: a flight that keeps this far from the centre cannot touch it.
const GeReal kClearance = 110.0f;

GeInt32 CellOf(GeReal at, GeInt32 size)
{
    GeReal cell = (at + kCell * 0.5f) / kCell + (GeReal)(GeInt32)((size - 1) * 0.5f);
    if (cell < 0.0f)
    {
        cell -= 1.0f;
    }
    return (GeInt32)cell;
}

GeV3d CreatureAt(GeReal angle, GeReal wave)
{
    return GeV3d{(GeReal)std::sin(angle * kGamePi / 180.0f) * 160.0f,
                 (GeReal)std::cos(wave * kGamePi / 180.0f) * 30.0f + 140.0f,
                 (GeReal)std::cos(angle * kGamePi / 180.0f) * 160.0f};
}

GeReal Distance(const GeV3d &a, const GeV3d &b)
{
    GeReal dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The seat's middle line runs away from it: the row nearest the far side
// first.
GeInt32 FarthestFirst(GeInt32 seat, GeInt32 size, GeInt32 k)
{
    return seat == 0 ? k : size - 1 - k;
}

// The launch of a throw, as the match hands it to the launcher.
struct Launch
{
    GeV3d start;
    GeReal power, elevation, yaw; // degrees; yaw as the launcher takes it
    GeReal windDir, windPower;
};

// The fruit's flight from the launch until it comes down to its landing
// height: its position after each step.
std::vector<GeV3d> FlyFruit(const Launch &launch)
{
    double angle = -launch.elevation * kPi / 180.0, yaw = launch.yaw * kPi / 180.0;
    double wind = launch.windDir * kPi / 180.0;
    GeV3d velocity = {launch.power * (GeReal)(std::cos(angle) * std::sin(yaw)),
                      launch.power * (GeReal)-std::sin(angle),
                      launch.power * (GeReal)(std::cos(angle) * std::cos(yaw))};
    GeV3d push = {launch.windPower * 10.0f * (GeReal)std::sin(wind), 0.0f,
                  launch.windPower * 10.0f * (GeReal)std::cos(wind)};
    std::vector<GeV3d> path;
    GeV3d at = launch.start;
    while (path.size() < 5000)
    {
        at.x += velocity.x * kDt;
        at.y += velocity.y * kDt;
        at.z += velocity.z * kDt;
        velocity.x -= velocity.x * 0.1f * kDt;
        velocity.z -= velocity.z * 0.1f * kDt;
        velocity.y -= 6.0f * kDt;
        velocity.x += push.x * 0.1f * kDt;
        velocity.z += push.z * 0.1f * kDt;
        path.push_back(at);
        if (at.y <= kLandingHeight)
        {
            break;
        }
    }
    return path;
}

// The drag's power and aim yaw, as the aim step computes them.
void DragToAim(LONG dx, LONG dy, GeReal *power, GeReal *yaw)
{
    GeReal length = std::sqrt((GeReal)dx * (GeReal)dx + (GeReal)dy * (GeReal)dy) * 0.5f;
    *power = length >= 100.0f ? 100.0f : length;
    GeReal degrees;
    if (dy != 0)
    {
        GeReal r = -std::atan((GeReal)dx / (GeReal)dy);
        if (dy < 0)
        {
            r += kGamePi;
        }
        degrees = r * 180.0f / kGamePi;
    }
    else
    {
        degrees = 180.0f;
    }
    if (degrees >= 180.0f)
    {
        degrees = -90.0f;
    }
    if (degrees > 90.0f)
    {
        degrees = 90.0f;
    }
    *yaw = degrees;
}
} // namespace

ScriptedPlayer::ScriptedPlayer(GeInt32 playerSeat, int plantCount, HWND gameWindow)
    : seat(playerSeat), plants(plantCount), window(gameWindow)
{
}

int ScriptedPlayer::Planted(const CGameScene &match) const
{
    const CBoard *board = match.GetBoard();
    GeInt32 size = board->GetSize(), middle = (size - 1) / 2;
    int owned = 0;
    for (GeInt32 row = 0; row < size; ++row)
    {
        owned += board->GetTile(middle, row)->GetOwner() == seat;
    }
    return owned;
}

GeInt32 ScriptedPlayer::TargetRow(const CGameScene &match) const
{
    const CBoard *board = match.GetBoard();
    GeInt32 size = board->GetSize(), middle = (size - 1) / 2;
    for (GeInt32 k = 0; k < size; ++k)
    {
        GeInt32 row = FarthestFirst(seat, size, k);
        if (board->GetTile(middle, row)->GetOwner() != seat)
        {
            return row;
        }
    }
    return -1;
}

void ScriptedPlayer::BeforePass(const CGameScene &match, long step)
{
    GeInt32 state = match.GetMatchState();
    if (match.GetTurn() != seat || state == MATCH_DECISION || state == MATCH_GAME_OVER)
    {
        phase = WAITING;
        return;
    }
    switch (phase)
    {
    case WAITING:
        if (state == MATCH_MOVE)
        {
            StartTurn(match, step);
        }
        break;
    case SELECTING:
        Win32TestInjectKey(heldKey, FALSE);
        phase = WAITING;
        break;
    case READY:
        if (CreatureClear(match, step) || match.GetTurnTime() < 5.0f)
        {
            Win32TestInjectMouseMove(window, kAimX, kAimY);
            Win32TestInjectMouseButton(0, TRUE);
            phase = PRESSED;
        }
        break;
    case PRESSED:
        // The press began aiming at the aim point; the drag follows, and
        // the button is let go at the planned aim step.
        Win32TestInjectMouseMove(window, kAimX + plan.dx, kAimY + plan.dy);
        aimStep = 0;
        phase = AIMING;
        // The coming pass is the first aim step.
        [[fallthrough]];
    case AIMING:
        if (++aimStep == plan.aimSteps)
        {
            Win32TestInjectMouseButton(0, FALSE);
            phase = DONE;
            dropped += drop;
        }
        break;
    case DONE:
        break;
    }
}

// A Normal fruit goes to the farthest free tile of the line; another kind is
// exchanged for a Normal one in another slot, or dropped at the feet.
void ScriptedPlayer::StartTurn(const CGameScene &match, long step)
{
    GeInt32 row = TargetRow(match);
    if (Planted(match) >= plants || row < 0)
    {
        phase = DONE;
        return;
    }
    const CTreeFolk *character = match.GetCharacter(seat);
    drop = false;
    if (character->GetSelectedFruit() != FRUIT_NORMAL)
    {
        for (GeInt32 slot = 0; slot < 3; ++slot)
        {
            if (character->GetFruitSlot(slot) == FRUIT_NORMAL)
            {
                heldKey = (BYTE)(MATCH_KEY_1 + slot);
                Win32TestInjectKey(heldKey, TRUE);
                phase = SELECTING;
                return;
            }
        }
        drop = true;
        plan = PlannedThrow();
        plan.found = true;
        plan.aimSteps = 1;
        phase = READY;
        BeforePass(match, step);
        return;
    }
    Plan(match, row);
    unplanned += !plan.found;
    phase = READY;
    BeforePass(match, step);
}

// The drag and elevation that land the fruit nearest the middle of the
// tile with the wind of this turn, from the low throws (below 60 degrees):
// a coarse search of the drags, then the drags around the best one.
void ScriptedPlayer::Plan(const CGameScene &match, GeInt32 row)
{
    const CTreeFolk *character = match.GetCharacter(seat);
    GeInt32 size = match.GetBoard()->GetSize(), middle = (size - 1) / 2;
    GeReal half = (size - 1) / 2.0f;
    GeV3d target = {(middle - half) * kCell, 0.0f, (row - half) * kCell};
    GeV3d at;
    character->GetPosition(&at);
    GeReal baseYaw = character->GetBaseYaw();
    GeReal side = (baseYaw - 90.0f) * kGamePi / 180.0f;
    Launch launch;
    launch.start = GeV3d{at.x + std::sin(side) * 15.0f, at.y + 110.0f, at.z + std::cos(side) * 15.0f};
    launch.windDir = match.GetWindDir();
    launch.windPower = match.GetWindPower();
    plan = PlannedThrow();
    GeReal best = 1e30f;
    auto tryThrow = [&](int aimSteps, LONG dx, LONG dy) {
        if (dy < 1 || dx * dx + dy * dy > kMaxDrag * kMaxDrag)
        {
            return;
        }
        GeReal aimYaw;
        DragToAim(dx, dy, &launch.power, &aimYaw);
        launch.yaw = baseYaw - aimYaw;
        launch.elevation = aimSteps * 1.5f;
        std::vector<GeV3d> path = FlyFruit(launch);
        const GeV3d &land = path.back();
        if (CellOf(land.x, size) != middle || CellOf(land.z, size) != row)
        {
            return;
        }
        GeReal off = Distance(GeV3d{land.x, 0.0f, land.z}, target);
        if (off < best)
        {
            best = off;
            plan.found = true;
            plan.aimSteps = aimSteps;
            plan.dx = dx;
            plan.dy = dy;
            plan.path = path;
        }
    };
    for (int aimSteps = 20; aimSteps <= 38; aimSteps += 6)
    {
        for (LONG dy = 4; dy <= kMaxDrag; dy += 4)
        {
            for (LONG dx = -kMaxDrag; dx <= kMaxDrag; dx += 4)
            {
                tryThrow(aimSteps, dx, dy);
            }
        }
    }
    if (!plan.found)
    {
        return;
    }
    PlannedThrow coarse = plan;
    for (LONG dy = coarse.dy - 3; dy <= coarse.dy + 3; ++dy)
    {
        for (LONG dx = coarse.dx - 3; dx <= coarse.dx + 3; ++dx)
        {
            tryThrow(coarse.aimSteps, dx, dy);
        }
    }
}

// Whether a press made in the coming pass gives a flight that keeps clear of
// the creature, whose circle the player follows from where it is now.
bool ScriptedPlayer::CreatureClear(const CGameScene &match, long step) const
{
    const CCreature *creature = match.GetCreatureManager()->GetCreature(0);
    if (creature == nullptr || plan.path.empty())
    {
        return true;
    }
    long press = step + 1;
    long thrown = press + plan.aimSteps + kReleaseToThrow;
    for (size_t k = 0; k < plan.path.size(); ++k)
    {
        // The fruit's move of step thrown + k + 1 meets the creature where
        // the step before left it.
        for (long t = thrown + (long)k; t <= thrown + (long)k + 1; ++t)
        {
            GeReal later = (GeReal)(t - step);
            GeV3d where = CreatureAt(creature->GetAngle() + 0.5f * later, creature->GetWave() + 4.0f * later);
            if (Distance(plan.path[k], where) < kClearance)
            {
                return false;
            }
        }
    }
    return true;
}
