// playfixture.cpp - the play tests' working folder and managers.
#include "playfixture.h"

#include <sys/stat.h>

#include "audio/csoundbuffer.h"
#include "base/netnotice.h"
#include "effectcount.h"
#include "gameassets.h"
#include "platform/testing.h"
#include "plugin/hanim/gphanim.h"
#include "plugin/hanim/stdkey.h"
#include "support/audiofiles.h"
#include "support/modelbuilder.h"
#include "world/baatomic.h"

namespace
{
// Entry n names the WAV file for sound id n, written as sound/Effect/NAME.WAV.
const char *const kSoundNames[SOUND_COUNT] = {
    "Pig_Shit",  "Tree_Absorb", "Tree_Grow",      "Stone_Fly",      "Stone_Land",   "win",          "Lose",
    "Time_Under5", "TreeFolk_Step", "TreeFolk_Swing_Under45", "TreeFolk_Swing_Over45", "Fruit_Fly", "Fruit_Change",
    "CenterTree_Get", "Logo", "Mouse_Cursor", "Title_Click", "Shake_Fruit", "Fruit_Terminate"};

// Each music name is written as Sound/NAME.mid.
const char *const kMusicNames[] = {"Title", "Credit", "InGame_5x5", "InGame_7x7", "Room", "Score", "Opening"};

// Each static model is written twice: once with a half size of 10, and once with a half size of 5
// under Clone/.
const char *const kStaticModels[] = {"Stone",          "Nam_tree01",     "Nam_tree02",     "Present_Tree01",
                                     "Present_Tree02", "Present_Tree03", "Present_Tree04", "Fruit_Normal",
                                     "Fruit_Terminate", "Fruit_Absorb",  "Fruit_Stone"};
// The tree folk animations are written with two nodes, to match the two-node tree folk models.
const char *const kTreeFolkAnimations[] = {"Walk",          "Stay_Breath",   "Stay_Around", "Ready_Shoot",
                                           "Shoot_Under45", "Shoot_Over45", "Dance",       "Lose"};

} // namespace

void MakeFolders(const std::string &path)
{
    // mkdir is called for the text before every slash, so "Image/Clump/Stone.dff" makes "Image"
    // and then "Image/Clump" but never the file's own name. Folders that already exist make mkdir
    // fail, and that failure is ignored.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
}

bool WriteMusicFiles()
{
    for (const char *name : kMusicNames)
    {
        const std::string path = std::string("Sound/") + name + ".mid";
        MakeFolders(path);
        // Stops at the first file that cannot be written and returns false.
        if (!WriteBytesToFile(path, SimpleMidi()))
        {
            return false;
        }
    }
    return true;
}

void PlayTest::SetUp()
{
    GameRenderTest::SetUp();
    if (HasFatalFailure())
    {
        return;
    }
    WorkInFolder();
    TakeNetNotice(); // none left by an earlier test's lost connection

    for (const char *name : {"Effect/Tile", "Effect/Turn", "Effect/ButterFly0", "Effect/ButterFly1", "Shadow"})
    {
        MakeFolders(std::string("Image/Textures/") + name);
        WritePicture(std::string("Image/Textures/") + name + ".png", 8, 8, GeRGBA{200, 200, 200, 255});
    }
    for (const char *name : kStaticModels)
    {
        // Static models use a single node, 7, with the box on that node's frame.
        WriteModel(std::string("Image/Clump/") + name + ".dff", 10.0f, {7}, false);
        WriteModel(std::string("Image/Clump/Clone/") + name + ".dff", 5.0f, {7}, false);
    }
    for (int slot = 0; slot < 4; ++slot)
    {
        // Tree folk models use a two-node chain, 1000 then 1058, with the box on the root frame.
        WriteModel("Image/Clump/TreeFolk" + std::to_string(slot) + ".dff", 20.0f, {1000, 1058}, true);
    }
    WriteModel("Image/Clump/SpecialTreeFolk.dff", 20.0f, {1000, 1058}, true);
    for (const char *name : kTreeFolkAnimations)
    {
        WriteAnimation(std::string("Image/Animation/") + name + ".anm", 2, 1.0f);
    }
    // The pig and the dragon get one-node models and one-node animations.
    WriteModel("Image/Clump/PIGBAT.dff", 10.0f, {3}, true);
    WriteModel("Image/Clump/MiniDragon.dff", 60.0f, {3}, true);
    WriteAnimation("Image/Animation/pig.anm", 1, 1.0f);
    WriteAnimation("Image/Animation/MiniDragon.anm", 1, 1.0f);

    AudioTestReset();
    AudioTestUseManualMixer(TRUE);
    for (int n = 0; n < SOUND_COUNT; ++n)
    {
        WavFormat wav;
        wav.data = AudioBytes(2000, 0);
        const std::string path = std::string("sound/Effect/") + kSoundNames[n] + ".WAV";
        MakeFolders(path);
        // A failed write ends SetUp at this point; the managers then stay null, which TearDown
        // allows.
        ASSERT_TRUE(WriteBytesToFile(path, MakeWav(wav)));
    }
    // The sound files are all written before the sound manager is created.
    sounds = new CSoundManager();
    sounds->Init(system->GetWindow(), DSSCL_PRIORITY);
    effects = new CEffectManager();
    effects->Init();
    info = new CGameInfo();
    scene = new CGameScene();
    // BeforePlayers runs after the scene exists and before the player manager is created.
    BeforePlayers();
    players = new CPlayerManager();
    players->Init();
    SetFrameTime(1.0 / 60.0);
}

void PlayTest::TearDown()
{
    // Each object is checked or deleted as possibly null, because SetUp may have stopped early.
    // Destruction runs in the reverse order of creation.
    if (players)
    {
        players->Destroy();
        delete players;
    }
    delete scene;
    delete info;
    if (effects)
    {
        effects->DestroyAll();
        delete effects;
    }
    delete sounds;
    AudioTestReset();
    GameRenderTest::TearDown();
}

void PlayTest::WriteText(const std::string &relative, const std::string &text)
{
    MakeFolders(relative);
    FILE *file = fopen(relative.c_str(), "wb");
    // A null file ends the function here, so nothing is written.
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

void PlayTest::WriteModel(const std::string &relative, GeReal halfSize, const std::vector<GeInt32> &nodes,
                          bool boxOnRoot)
{
    MakeFolders(relative);
    GpClump *clump = GpClumpCreate();
    GeFrame *root = GeFrameCreate();
    GpClumpSetFrame(clump, root);
    std::vector<GeFrame *> chain;
    GeFrame *parent = root;
    for (GeInt32 id : nodes)
    {
        GeFrame *frame = GeFrameCreate();
        GeFrameAddChild(parent, frame);
        GpHAnimFrameSetID(frame, id);
        chain.push_back(frame);
        parent = frame;
    }
    GpGeometry *box = BuildShadedBox(halfSize, GeRGBA{180, 120, 60, 255});
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, box, 0);
    GpGeometryDestroy(box);
    // boxOnRoot chooses between the root frame and the first node of the chain.
    GpAtomicSetFrame(atomic, boxOnRoot ? root : chain.front());
    GpClumpAddAtomic(clump, atomic);
    // A chain: every node has one child, and the last closes the tree.
    std::vector<GeInt32> flags(nodes.size(), 0);
    // nodes must not be empty: both flags.back() and chain.front() rely on it.
    flags.back() = gpHANIMNODEPOP;
    GpHAnimHierarchy *hierarchy = GpHAnimHierarchyCreate((GeInt32)nodes.size(), flags.data(), nodes.data(), 0,
                                                         gpHANIMSTDKEYFRAMESIZE);
    // The hierarchy goes on the chain's first frame, not on the root.
    GpHAnimFrameSetHierarchy(chain.front(), hierarchy);
    EXPECT_TRUE(WriteClumpFile(clump, relative));
    GpHAnimHierarchyDestroy(hierarchy);
    GpClumpDestroy(clump);
}

void PlayTest::WriteAnimation(const std::string &relative, GeInt32 nodes, GeReal duration)
{
    MakeFolders(relative);
    // Keys are stored as every node at time 0, followed by every node at the given duration.
    GtAnimAnimation *animation = GtAnimAnimationCreate(gpHANIMSTDKEYFRAMETYPEID, 2 * nodes, 0, duration);
    ASSERT_NE(animation, nullptr);
    for (GeInt32 n = 0; n < nodes; ++n)
    {
        GpHAnimKeyFrame *first = (GpHAnimKeyFrame *)_gtAnimKeyFrame(animation, n);
        // Both keys hold the identity rotation and no translation, so the animation keeps the
        // model still; the last key points back to the first.
        GpHAnimKeyFrame *last = (GpHAnimKeyFrame *)_gtAnimKeyFrame(animation, nodes + n);
        *first = GpHAnimKeyFrame{nullptr, 0.0f, GtQuat{0.0f, 0.0f, 0.0f, 1.0f}, GeV3d{0.0f, 0.0f, 0.0f}};
        *last = GpHAnimKeyFrame{first, duration, GtQuat{0.0f, 0.0f, 0.0f, 1.0f}, GeV3d{0.0f, 0.0f, 0.0f}};
    }
    EXPECT_TRUE(GtAnimAnimationWrite(animation, relative.c_str()));
    GtAnimAnimationDestroy(animation);
}

bool PlayTest::Playing(int soundId) const
{
    // Only buffer 0 is checked. A missing sound or buffer counts as not playing.
    CSoundBuffer *sound = sounds->GetSound(soundId);
    DWORD status = 0;
    if (sound == nullptr || sound->GetBuffer(0) == nullptr)
    {
        return false;
    }
    sound->GetBuffer(0)->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

void PlayTest::StopSounds() const
{
    for (int n = 0; n < SOUND_COUNT; ++n)
    {
        sounds->Stop(n);
    }
}

// The clock is set to 2 * 10^9 ns, the timer is restarted, and the system ticks before and after
// one advance. The timer's last step is therefore the given time; 1/60 s advances by 16666666 ns,
// truncated.
void PlayTest::SetFrameTime(double seconds)
{
    frameTime = seconds;
    Win32TestSetClock(2000000000LL);
    system->CFrameTimer::Init();
    system->Tick();
    Win32TestAdvanceClock((LONGLONG)(seconds * 1e9));
    system->Tick();
}

int PlayTest::CountEffects(int type) const
{
    // A null manager gives 0.
    return CountEffectsOfType(effects, type);
}
