// playfixture.h - the play objects' world: a temporary working folder that
// holds what the game reads (pictures, models, animations, sound effects),
// written by code, with the drawing managers, the sound manager on the
// manual mixer, the effects, the player manager, the play settings and the
// match scene's shell. Models follow the game's needs: static boxes on a
// one-node hierarchy, tree-folk characters with the hand node 1058, and
// animated creatures whose box sits on the root frame, so that their pose
// never moves what a fruit can hit.
#ifndef TESTS_SUPPORT_GAME_PLAYFIXTURE_H
#define TESTS_SUPPORT_GAME_PLAYFIXTURE_H

#include <string>
#include <vector>

#include "audio/csoundmanager.h"
#include "base/cgameinfo.h"
#include "effects/ceffect.h"
#include "match/cgamescene.h"
#include "match/cplayermanager.h"
#include "renderfixture.h"

// Makes the folders of a relative file path.
void MakeFolders(const std::string &path);
// Every music file the game plays ("Sound/<name>.mid"), each a short MIDI
// tune; false when one cannot be written.
bool WriteMusicFiles();

class PlayTest : public GameRenderTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs once the files are written, before the player manager loads its
    // held-fruit models: the place to fill the model cache first.
    virtual void BeforePlayers() {}

    // A file below the working folder, its folders made.
    void WriteText(const std::string &relative, const std::string &text);
    // A box model; nodes are the ids of a chain of frames below the root
    // (the first carries the hierarchy); the box hangs on the first node's
    // frame, or on the root with boxOnRoot.
    void WriteModel(const std::string &relative, GeReal halfSize, const std::vector<GeInt32> &nodes,
                    bool boxOnRoot);
    // An animation of nodes nodes that holds the rest pose for duration.
    void WriteAnimation(const std::string &relative, GeInt32 nodes, GeReal duration);
    // Makes every sound stop, then tells which are playing after `run`.
    bool Playing(int soundId) const;
    void StopSounds() const;
    // The frame time of the next draws, and of the application's frames
    // that the match's steps (and their sphere tests) run in.
    void SetFrameTime(double seconds);
    // Effects of the type alive now.
    int CountEffects(int type) const;

    std::string previousFolder;
    CSoundManager *sounds = nullptr;
    CEffectManager *effects = nullptr;
    CPlayerManager *players = nullptr;
    CGameInfo *info = nullptr;
    CGameScene *scene = nullptr;
};

#endif
