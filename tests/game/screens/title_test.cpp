// title_test.cpp - the title screen stepped by hand as the application steps
// it (input poll, cursor, scene) on the play tests' world: the slide of its
// pictures and buttons, the hit test in interface space, the swing and the
// rustle while hovered, the falling leaves, the four buttons' clicks, Esc,
// and a fresh start on every visit.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/cinputmanager.h"
#include "app/screens.h"
#include "audio/cmusicmanager.h"
#include "base/netnotice.h"
#include "common/gamerand.h"
#include "hud/cmousecursor.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "net/cnetthreads.h"
#include "platform/testing.h"
#include "playfixture.h"
#include "scenechangelog.h"
#include "screens/ctitlebutton.h"
#include "screens/ctitleleaf.h"
#include "screens/ctitlepicture.h"
#include "screens/ctitlescene.h"
#include "support/loopbackpeer.h"

namespace
{
const char *const kPictures[] = {
    "Effect/Title.png",  "Title/Sky.png",    "Title/NearForest.png", "Title/BigTree.png", "Title/Credit.png",
    "Title/NetPlay.png", "Title/Exit.png",   "Title/Single.png",     "Title/Leaf_1.png",  "Title/Leaf_2.png",
    "Title/Leaf_3.png",  "Fruit/Absorb.png", "Fruit/Normal.png",     "Fruit/Terminate.png",
    "Title/NoServer.png", "Title/Lost.png", "Title/ClosedEarly.png", "Title/NoMap.png", "Title/Unreadable.png"};

// The buttons at rest, in interface space.
const float kRestX[CTitleScene::BUTTON_COUNT] = {-170.0f, 130.0f, -220.0f, 220.0f};
const float kRestY[CTitleScene::BUTTON_COUNT] = {180.0f, 110.0f, 40.0f, -30.0f};
const int kSlideSteps = 300;

// The client pixel over interface (x, y).
POINT PixelOver(float x, float y)
{
    return POINT{(LONG)(400.0f - x), (LONG)(300.0f - y)};
}

int AlphaOf(const CBaseRender *object)
{
    GeRGBA color;
    object->GetColor(&color);
    return color.alpha;
}

class TitleTest : public PlayTest
{
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        for (const char *name : kPictures)
        {
            MakeFolders(std::string("Image/Textures/") + name);
            WritePicture(std::string("Image/Textures/") + name, 8, 8, GeRGBA{90, 160, 40, 255});
        }
        ASSERT_TRUE(WriteMusicFiles());
        AudioTestLogEnable(TRUE);
        music = new CMusicManager();
        ASSERT_TRUE(music->Init());
        input = new CInputManager();
        ASSERT_TRUE(input->Init());
        cursor = new CMouseCursor();
        system->Register(EVENT_SCENE_CHANGE, &changes);
        // The window's own start-up events first.
        Pump();
    }
    void TearDown() override
    {
        if (title)
        {
            Leave();
        }
        delete cursor;
        if (input)
        {
            input->Destroy();
            delete input;
        }
        if (music)
        {
            music->Destroy();
            delete music;
        }
        PlayTest::TearDown();
    }

    void Start()
    {
        title = new CTitleScene();
        ASSERT_TRUE(title->Init());
        // The input goes to the scene, as the application hands it on.
        input->SetReceiver(title);
    }
    // The screen is released and deleted, as at a scene change.
    void Leave()
    {
        input->SetReceiver(nullptr);
        title->Release();
        delete title;
        title = nullptr;
    }
    // One update step as the application runs it; posted scene changes are
    // only written down, so the screen stays.
    void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
        {
            Pump();
            input->Poll();
            cursor->Update(system->GetWindow());
            effects->Update();
            title->Update();
        }
    }
    void StepToRest() { Step(kSlideSteps); }
    void PointAt(POINT pixel)
    {
        Win32TestInjectMouseMove(system->GetWindow(), pixel.x, pixel.y);
    }
    void PointAtButton(int button, float dx = 0.0f, float dy = 0.0f)
    {
        PointAt(PixelOver(kRestX[button] + dx, kRestY[button] + dy));
    }
    void HoldLeft(bool down) { Win32TestInjectMouseButton(0, down ? TRUE : FALSE); }
    // Takes every queued message, noting a quit request.
    void Pump()
    {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
        {
            if (message.message == WM_QUIT)
            {
                quitCodes.push_back((int)message.wParam);
            }
        }
    }
    std::vector<int> Posted() { return changes.Take(system); }
    CTitleButton *Button(int index) const { return title->GetButton(index); }
    std::vector<int> HoveredButtons() const
    {
        std::vector<int> hovered;
        for (int i = 0; i < CTitleScene::BUTTON_COUNT; ++i)
        {
            if (Button(i)->IsHovered())
            {
                hovered.push_back(i);
            }
        }
        return hovered;
    }
    bool AudioLogHas(const std::string &line) const { return AudioTestLogFind(line.c_str(), 0) >= 0; }

    CMusicManager *music = nullptr;
    CInputManager *input = nullptr;
    CMouseCursor *cursor = nullptr;
    CTitleScene *title = nullptr;
    SceneChangeLog changes;
    std::vector<int> quitCodes;
};
} // namespace

TEST_F(TitleTest, InitBuildsThePicturesAndButtonsOnTheirLayersAndStartsTheMusic)
{
    Start();
    const struct
    {
        const CBaseRender *picture;
        GeInt32 layer;
        float y;
    } layers[] = {{title->GetSky(), 5, 0.0f}, {title->GetForest(), 7, 0.0f}, {title->GetTree(), 8, 300.0f}};
    for (const auto &c : layers)
    {
        EXPECT_EQ(c.picture->GetRenderKind(), RENDER_INTERFACE);
        EXPECT_EQ(c.picture->GetLayer(), c.layer);
        const GeV3d at = PositionOf(c.picture);
        EXPECT_EQ(at.x, 0.0f);
        EXPECT_EQ(at.y, c.y);
        EXPECT_EQ(at.z, 400.0f);
    }
    const float leafRolls[CTitleButton::LEAF_COUNT] = {40.0f, 0.0f, -60.0f, 0.0f, 0.0f};
    for (int i = 0; i < CTitleScene::BUTTON_COUNT; ++i)
    {
        CTitleButton *button = Button(i);
        EXPECT_EQ(button->GetRenderKind(), RENDER_INTERFACE);
        EXPECT_EQ(button->GetLayer(), 9);
        EXPECT_EQ(button->GetRadius(), 55.0f);
        EXPECT_EQ(button->GetSwing(), 3.0f);
        EXPECT_FALSE(button->IsHovered());
        const GeV3d at = PositionOf(button);
        EXPECT_EQ(at.x, kRestX[i]);
        EXPECT_EQ(at.y, 300.0f);
        EXPECT_EQ(at.z, 400.0f);
        EXPECT_EQ(button->GetLabel()->GetRenderKind(), RENDER_INTERFACE);
        EXPECT_EQ(button->GetLabel()->GetLayer(), 11);
        for (int n = 0; n < CTitleButton::LEAF_COUNT; ++n)
        {
            const CTitleLeaf *leaf = button->GetLeaf(n);
            EXPECT_EQ(leaf->GetRenderKind(), RENDER_INTERFACE);
            EXPECT_EQ(leaf->GetLayer(), 10);
            EXPECT_EQ(leaf->GetRoll(), leafRolls[n]);
            EXPECT_FALSE(leaf->IsFalling());
            EXPECT_GE(leaf->GetSpeed(), 1.0f);
            EXPECT_LE(leaf->GetSpeed(), 2.9f + 1e-6f);
            EXPECT_GE(leaf->GetPhase(), -180.0f);
            EXPECT_LE(leaf->GetPhase(), 179.0f);
        }
    }
    EXPECT_EQ(title->GetScroll(), 0.0f);
    EXPECT_EQ(CountEffects(EFFECT_TITLE), 1);
    EXPECT_TRUE(AudioLogHas("PlaySegmentEx Title.mid"));
    EXPECT_FALSE(AudioLogHas("Stop Title.mid"));
    Leave();
    EXPECT_TRUE(AudioLogHas("Stop Title.mid"));
}

// Each leaf draws its speed and then its sway from the game's generator.
TEST_F(TitleTest, LeavesDrawTheirSpeedAndSwayInTurn)
{
    GameSrand(77);
    Start();
    GameSrand(77);
    for (int i = 0; i < CTitleScene::BUTTON_COUNT; ++i)
    {
        for (int n = 0; n < CTitleButton::LEAF_COUNT; ++n)
        {
            const float speed = (float)((GameRand() % 20) * 0.1 + 1.0);
            const float phase = (float)(GameRand() % 360 - 180);
            EXPECT_EQ(Button(i)->GetLeaf(n)->GetSpeed(), speed) << i << "," << n;
            EXPECT_EQ(Button(i)->GetLeaf(n)->GetPhase(), phase) << i << "," << n;
        }
    }
}

// The scene slides 2 units a step and rests from the 300th step: the forest
// at -0.93 of the slide, the tree and the buttons with it.
TEST_F(TitleTest, TheSceneSlidesIntoPlaceOverThreeHundredSteps)
{
    Start();
    PointAt(POINT{0, 599});
    const int checks[] = {1, 150, 299, 300, 301, 400};
    int step = 0;
    for (int at : checks)
    {
        Step(at - step);
        step = at;
        const float scroll = at >= kSlideSteps ? 600.0f : 2.0f * (float)at;
        EXPECT_EQ(title->GetScroll(), scroll) << "step " << at;
        EXPECT_EQ(PositionOf(title->GetSky()).y, 0.0f);
        EXPECT_EQ(PositionOf(title->GetForest()).y, -0.93f * scroll) << "step " << at;
        EXPECT_EQ(PositionOf(title->GetTree()).y, 300.0f - scroll) << "step " << at;
        for (int i = 0; i < CTitleScene::BUTTON_COUNT; ++i)
        {
            const GeV3d place = PositionOf(Button(i));
            EXPECT_EQ(place.x, kRestX[i]);
            EXPECT_EQ(place.y, 780.0f - scroll - 70.0f * (float)i) << "step " << at << " button " << i;
            EXPECT_EQ(place.z, 400.0f);
            const GeV3d caption = PositionOf(Button(i)->GetLabel());
            EXPECT_EQ(caption.x, place.x);
            EXPECT_EQ(caption.y, place.y + 80.0f);
        }
    }
    for (int i = 0; i < CTitleScene::BUTTON_COUNT; ++i)
    {
        EXPECT_EQ(PositionOf(Button(i)).y, kRestY[i]);
    }
    EXPECT_TRUE(Posted().empty());
}

// Interface (x, y) lies under pixel (400 - x, 300 - y); a hit is strictly
// inside the radius of 55.
TEST_F(TitleTest, TheHitTestIsStrictlyInsideTheRadiusInInterfaceSpace)
{
    Start();
    StepToRest();
    const struct
    {
        float dx, dy;
        bool hit;
    } cases[] = {{0, 0, true}, {54, 0, true}, {-54, 0, true}, {0, 54, true}, {-33, -43, true},
                 {55, 0, false}, {0, -55, false}, {33, 44, false}, {-44, 33, false}, {80, 0, false}};
    for (int i = 0; i < CTitleScene::BUTTON_COUNT; ++i)
    {
        for (const auto &c : cases)
        {
            PointAtButton(i, c.dx, c.dy);
            Step();
            EXPECT_EQ(HoveredButtons(), c.hit ? std::vector<int>{i} : std::vector<int>{})
                << "button " << i << " at " << c.dx << "," << c.dy;
        }
    }
    // The mirror image of a button's pixel touches nothing.
    const POINT over = PixelOver(kRestX[0], kRestY[0]);
    PointAt(POINT{800 - over.x, 600 - over.y});
    Step();
    EXPECT_TRUE(HoveredButtons().empty());
}

// Resting on a button: the rustle every step and a swing of 3 degrees that
// turns once beyond 10 either way; leaving keeps the angle and hides the
// caption.
TEST_F(TitleTest, AHoveredButtonSwingsAndRustlesInEveryStep)
{
    Start();
    StepToRest();
    PointAtButton(CTitleScene::BUTTON_SINGLE);
    CTitleButton *button = Button(CTitleScene::BUTTON_SINGLE);
    const float rolls[] = {3, 6, 9, 12, 9, 6, 3, 0, -3, -6, -9, -12, -9, -6, -3, 0, 3, 6, 9, 12, 9};
    for (float roll : rolls)
    {
        StopSounds();
        Step();
        EXPECT_TRUE(Playing(SOUND_SHAKE_FRUIT)) << roll;
        EXPECT_FALSE(Playing(SOUND_TITLE_CLICK)) << roll;
        EXPECT_EQ(button->GetRoll(), roll);
    }
    queue->Clear();
    title->Render();
    const int hoveredCount = queue->GetCount();
    PointAt(POINT{400, 590});
    StopSounds();
    Step();
    EXPECT_FALSE(Playing(SOUND_SHAKE_FRUIT));
    EXPECT_FALSE(button->IsHovered());
    EXPECT_EQ(button->GetRoll(), 9.0f);
    Step(5);
    EXPECT_EQ(button->GetRoll(), 9.0f);
    queue->Clear();
    title->Render();
    EXPECT_EQ(queue->GetCount(), hoveredCount - 1);
    queue->Clear();
}

// Sky, forest, tree, then each button: fruit, five leaves and, while
// hovered, the caption.
TEST_F(TitleTest, RenderQueuesTheLayersThenEachButtonWithItsLeaves)
{
    Start();
    StepToRest();
    PointAtButton(CTitleScene::BUTTON_NETPLAY);
    Step();
    queue->Clear();
    title->Render();
    std::vector<const CBaseRender *> expected = {title->GetSky(), title->GetForest(), title->GetTree()};
    for (int i = 0; i < CTitleScene::BUTTON_COUNT; ++i)
    {
        expected.push_back(Button(i));
        for (int n = 0; n < CTitleButton::LEAF_COUNT; ++n)
        {
            expected.push_back(Button(i)->GetLeaf(n));
        }
        if (i == CTitleScene::BUTTON_NETPLAY)
        {
            expected.push_back(Button(i)->GetLabel());
        }
    }
    std::vector<const CBaseRender *> queued;
    for (GeInt32 n = 0; n < queue->GetCount(); ++n)
    {
        queued.push_back(queue->GetAt(n));
    }
    EXPECT_EQ(queued, expected);
    queue->Clear();
}

// The leaves start in the step after the first hovered one, sway and drop
// from their places on the button, fade out over 150 steps and stay
// invisible; leaving the button does not stop them.
TEST_F(TitleTest, LeavesFallAndFadeOutOverOneHundredFiftySteps)
{
    Start();
    StepToRest();
    const int b = CTitleScene::BUTTON_CREDIT;
    const float placeDx[CTitleButton::LEAF_COUNT] = {20, 0, -40, 0, 0};
    const float placeDy[CTitleButton::LEAF_COUNT] = {-50, -20, -20, -10, 20};
    float phase[CTitleButton::LEAF_COUNT];
    for (int n = 0; n < CTitleButton::LEAF_COUNT; ++n)
    {
        phase[n] = Button(b)->GetLeaf(n)->GetPhase();
        const GeV3d at = PositionOf(Button(b)->GetLeaf(n));
        EXPECT_EQ(at.x, kRestX[b] + placeDx[n]);
        EXPECT_EQ(at.y, kRestY[b] + placeDy[n]);
        EXPECT_EQ(AlphaOf(Button(b)->GetLeaf(n)), 255);
    }
    PointAtButton(b);
    Step();
    EXPECT_FALSE(Button(b)->GetLeaf(0)->IsFalling());
    Step();
    EXPECT_TRUE(Button(b)->GetLeaf(0)->IsFalling());
    EXPECT_EQ(Button(b)->GetLeaf(0)->GetTime(), 0.0f);
    // Away again: the leaves fall on.
    PointAt(POINT{400, 590});
    const struct
    {
        int fallStep;
        int alpha;
    } cases[] = {{1, 253}, {2, 251}, {75, 127}, {149, 1}, {150, 0}, {151, 0}, {400, 0}};
    int fallStep = 0;
    for (const auto &c : cases)
    {
        Step(c.fallStep - fallStep);
        fallStep = c.fallStep;
        for (int n = 0; n < CTitleButton::LEAF_COUNT; ++n)
        {
            const CTitleLeaf *leaf = Button(b)->GetLeaf(n);
            EXPECT_EQ(AlphaOf(leaf), c.alpha) << "fall step " << c.fallStep << " leaf " << n;
            const float t = std::fmin((float)c.fallStep, 150.0f);
            EXPECT_EQ(leaf->GetTime(), t);
            float turned = phase[n];
            for (int s = 0; s < c.fallStep; ++s)
            {
                turned += 4.0f;
            }
            EXPECT_EQ(leaf->GetPhase(), turned);
            if (c.fallStep <= 150)
            {
                const GeV3d at = PositionOf(leaf);
                const float x = kRestX[b] + placeDx[n] + 15.0f * (float)std::cos(turned * 3.14 / 180.0);
                const float y = kRestY[b] + placeDy[n] - t * leaf->GetSpeed();
                EXPECT_EQ(at.x, x) << "fall step " << c.fallStep << " leaf " << n;
                EXPECT_EQ(at.y, y) << "fall step " << c.fallStep << " leaf " << n;
            }
        }
    }
    // The other buttons' leaves never moved.
    for (int i = 1; i < CTitleScene::BUTTON_COUNT; ++i)
    {
        EXPECT_FALSE(Button(i)->GetLeaf(0)->IsFalling());
        EXPECT_EQ(AlphaOf(Button(i)->GetLeaf(0)), 255);
    }
}

// Each button's click, from a held left button over it; the click counts
// in every step it is held.
TEST_F(TitleTest, TheFourButtonsClickInEveryHeldStep)
{
    const struct
    {
        int button;
        std::vector<int> posted;
        GeInt32 modeBefore;
        GeInt32 modeAfter;
        int quits;
    } cases[] = {
        {CTitleScene::BUTTON_CREDIT, {SCENE_CREDIT, SCENE_CREDIT}, 1, 1, 0},
        // No server here: the title stays (NetPlayConnectsToTheAddressInTheFileOnPort30000).
        {CTitleScene::BUTTON_NETPLAY, {}, 1, 1, 0},
        {CTitleScene::BUTTON_EXIT, {}, 1, 1, 2},
        {CTitleScene::BUTTON_SINGLE, {SCENE_ROOM, SCENE_ROOM}, 0, 1, 0},
    };
    for (const auto &c : cases)
    {
        Start();
        StepToRest();
        info->SetPlayMode(c.modeBefore);
        PointAtButton(c.button, 10.0f, -10.0f);
        HoldLeft(true);
        StopSounds();
        Step();
        EXPECT_TRUE(Playing(SOUND_TITLE_CLICK)) << c.button;
        Step();
        Pump();
        EXPECT_EQ(Posted(), c.posted) << c.button;
        EXPECT_EQ(info->GetPlayMode(), c.modeAfter) << c.button;
        EXPECT_EQ(quitCodes, std::vector<int>(c.quits, 0)) << c.button;
        quitCodes.clear();
        HoldLeft(false);
        Step();
        Pump();
        EXPECT_TRUE(Posted().empty()) << c.button;
        EXPECT_TRUE(quitCodes.empty()) << c.button;
        Leave();
    }
}

// A held button away from every button, or over one that has not slid in
// yet, clicks nothing; the buttons are live during the slide.
TEST_F(TitleTest, AClickNeedsTheButtonUnderThePointerAndWorksDuringTheSlide)
{
    Start();
    // Where the Single button will rest, before it gets there.
    PointAtButton(CTitleScene::BUTTON_SINGLE);
    HoldLeft(true);
    Step(100);
    EXPECT_TRUE(Posted().empty());
    // Half-way through the slide, on the Single button where it is now.
    Step(50);
    const GeV3d now = PositionOf(Button(CTitleScene::BUTTON_SINGLE));
    EXPECT_EQ(now.y, 270.0f);
    PointAt(PixelOver(now.x, now.y - 2.0f));
    Step();
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_ROOM});
    PointAt(POINT{400, 300});
    Step();
    EXPECT_TRUE(Posted().empty());
    Pump();
    EXPECT_TRUE(quitCodes.empty());
}

TEST_F(TitleTest, EscQuitsAtOnceAndOtherKeysDoNothing)
{
    Start();
    const struct
    {
        int state;
        int key;
        int quits;
    } cases[] = {{KEY_PRESSED, 1, 1}, {KEY_RELEASED, 1, 0}, {KEY_PRESSED, 57, 0}, {KEY_PRESSED, 28, 0}};
    for (const auto &c : cases)
    {
        title->OnKey(c.state, c.key);
        Pump();
        EXPECT_EQ(quitCodes, std::vector<int>(c.quits, 0)) << c.state << ":" << c.key;
        quitCodes.clear();
    }
    Step();
    EXPECT_TRUE(Posted().empty());
}

// Every visit is a new scene from the program's table: the slide starts
// again, the leaves hang anew and the effect and the music start again.
TEST_F(TitleTest, EachVisitStartsAfresh)
{
    SceneCreator before = RegisterSceneCreator(SCENE_TITLE, nullptr);
    RegisterScreens();
    for (int visit = 0; visit < 2; ++visit)
    {
        CScene *scene = CreateScene(SCENE_TITLE);
        title = dynamic_cast<CTitleScene *>(scene);
        ASSERT_NE(title, nullptr);
        AudioTestLogClear();
        ASSERT_TRUE(title->Init());
        input->SetReceiver(title);
        EXPECT_TRUE(AudioLogHas("PlaySegmentEx Title.mid"));
        EXPECT_EQ(title->GetScroll(), 0.0f);
        for (int i = 0; i < CTitleScene::BUTTON_COUNT; ++i)
        {
            EXPECT_FALSE(Button(i)->IsHovered());
            EXPECT_EQ(Button(i)->GetRoll(), 0.0f);
            for (int n = 0; n < CTitleButton::LEAF_COUNT; ++n)
            {
                EXPECT_FALSE(Button(i)->GetLeaf(n)->IsFalling());
                EXPECT_EQ(AlphaOf(Button(i)->GetLeaf(n)), 255);
            }
        }
        StepToRest();
        PointAtButton(CTitleScene::BUTTON_EXIT);
        Step(40);
        PointAt(POINT{400, 590});
        Step();
        EXPECT_NE(AlphaOf(Button(CTitleScene::BUTTON_EXIT)->GetLeaf(0)), 255);
        Leave();
    }
    EXPECT_EQ(CountEffects(EFFECT_TITLE), 0);
    RegisterSceneCreator(SCENE_TITLE, before);
}

namespace
{
// A server end listening on port 30000 of a loopback address of its own, so
// that a game server on 127.0.0.1 does not stand in the way.
class PortListener
{
public:
    explicit PortListener(const char *address)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_port = htons(30000);
        inet_pton(AF_INET, address, &at.sin_addr);
        m_listening = bind(m_socket, (sockaddr *)&at, sizeof at) == 0 && listen(m_socket, 4) == 0;
    }
    ~PortListener()
    {
        if (m_filler >= 0)
        {
            close(m_filler);
        }
        close(m_socket);
    }
    bool IsListening() const { return m_listening; }
    // From now on connects get no answer and wait.
    bool StopAnswering()
    {
        m_filler = ::StopAnswering(m_socket);
        return m_filler >= 0;
    }
    // True when a client connected within a few seconds.
    bool Accept()
    {
        pollfd wait = {m_socket, POLLIN, 0};
        if (poll(&wait, 1, 3000) != 1)
        {
            return false;
        }
        int client = accept(m_socket, nullptr, nullptr);
        if (client < 0)
        {
            return false;
        }
        close(client);
        return true;
    }

private:
    int m_socket;
    bool m_listening;
    int m_filler = -1;
};
} // namespace

class TitleNetPlayTest : public TitleTest
{
protected:
    void SetUp() override
    {
        WinsockTestReset();
        TitleTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        net = new CNetClient();
        net->Init();
    }
    void TearDown() override
    {
        if (net)
        {
            net->Shutdown();
            delete net;
        }
        TitleTest::TearDown();
        WinsockTestReset();
    }
    // Waits until a begun connect has its outcome, which the title's next
    // step takes; at once when none was begun.
    void WaitForConnect()
    {
        CConnectThread *connect = net->GetSocket()->GetConnectThread();
        for (int i = 0; i < 500 && connect && connect->GetOutcome() == CConnectThread::CONNECT_WAITING; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The step that clicks, and the one that takes the connect's outcome.
    void StepThroughConnect()
    {
        Step();
        WaitForConnect();
        Step();
    }
    void ClickNetPlay()
    {
        Start();
        StepToRest();
        PointAtButton(CTitleScene::BUTTON_NETPLAY);
        HoldLeft(true);
        StepThroughConnect();
        EXPECT_EQ(Posted(), std::vector<int>{SCENE_ROOM});
        EXPECT_EQ(info->GetPlayMode(), 0);
    }

    CNetClient *net = nullptr;
};

// NetPlay connects to port 30000 of the address in the address file's first
// line.
TEST_F(TitleNetPlayTest, NetPlayConnectsToTheAddressInTheFileOnPort30000)
{
    PortListener server("127.0.0.31");
    if (!server.IsListening())
    {
        GTEST_SKIP() << "port 30000 of 127.0.0.31 is taken";
    }
    WriteText("Data/IPAddress.txt", "127.0.0.31\r\nsecond line\n");
    ClickNetPlay();
    EXPECT_TRUE(net->GetSocket()->IsConnected());
    EXPECT_TRUE(server.Accept());
}

// Without a file, without an address in it, or with nothing listening at
// the address, the title stays and shows that no server answered; a held
// button does not try again in every step, a new click does.
TEST_F(TitleNetPlayTest, NetPlayThatReachesNoServerStaysOnTheTitleAndSaysSo)
{
    const struct
    {
        bool file;
        const char *text;
    } cases[] = {{false, ""}, {true, ""}, {true, "game.server.example\n"}, {true, "\n127.0.0.1\n"},
                 {true, "127.0.0.33\n"}};
    for (const auto &c : cases)
    {
        if (c.file)
        {
            WriteText("Data/IPAddress.txt", c.text);
        }
        info->SetPlayMode(1);
        Start();
        StepToRest();
        EXPECT_EQ(title->GetNotice(), nullptr);
        PointAtButton(CTitleScene::BUTTON_NETPLAY);
        HoldLeft(true);
        testing::internal::CaptureStderr();
        StepThroughConnect();
        Step(3);
        const std::string held = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(held.begin(), held.end(), '\n'), 1) << c.text << held;
        EXPECT_NE(held.find("no server answered"), std::string::npos) << held;
        EXPECT_TRUE(Posted().empty()) << c.text;
        EXPECT_EQ(info->GetPlayMode(), 1) << c.text;
        ASSERT_NE(title->GetNotice(), nullptr) << c.text;
        EXPECT_EQ(title->GetNotice()->GetLayer(), 11);
        EXPECT_FALSE(net->GetSocket()->IsConnected()) << c.text;
        EXPECT_EQ(WinsockTestOpenSockets(), 0) << c.text;
        HoldLeft(false);
        Step();
        HoldLeft(true);
        testing::internal::CaptureStderr();
        StepThroughConnect();
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << "a new click tries again";
        HoldLeft(false);
        Leave();
    }
}

// NetPlay at an address that never answers: the connect waits out its time
// limit (3 seconds of the clock, which moves a step's length with each
// step) on a thread of its own while the title goes on stepping and
// drawing, with its other buttons still (the room may yet come); then the
// title stays and says that no server answered, as ever.
TEST_F(TitleNetPlayTest, TheTitleGoesOnWhileTheConnectWaits)
{
    PortListener server("127.0.0.35");
    if (!server.IsListening())
    {
        GTEST_SKIP() << "port 30000 of 127.0.0.35 is taken";
    }
    ASSERT_TRUE(server.StopAnswering());
    WriteText("Data/IPAddress.txt", "127.0.0.35\n");
    info->SetPlayMode(1);
    Start();
    StepToRest();
    PointAtButton(CTitleScene::BUTTON_NETPLAY);
    HoldLeft(true);
    testing::internal::CaptureStderr();
    Step();
    PointAtButton(CTitleScene::BUTTON_SINGLE);
    int steps = 0;
    for (; steps < 600 && title->GetNotice() == nullptr; ++steps)
    {
        if (steps == 20)
        {
            HoldLeft(false);
            PointAt(POINT{400, 590});
        }
        Win32TestAdvanceClock(16666667);
        Step();
        queue->Clear();
        title->Render();
        ASSERT_GT(queue->GetCount(), 0);
        queue->Clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_GT(steps, 100) << "the title stood still while the connect waited";
    ASSERT_NE(title->GetNotice(), nullptr);
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find("no server answered at \"127.0.0.35\""), std::string::npos) << told;
    EXPECT_TRUE(Posted().empty()) << "Single clicked while the connect waited";
    EXPECT_EQ(info->GetPlayMode(), 1);
    EXPECT_FALSE(net->GetSocket()->IsConnected());
}

// A connection lost in the room or the match, closed by the server before
// its welcome, closed by this game on what the server sent that it cannot
// read, or left for a map this game cannot read, is told on the title it
// returns to, for that visit only, each in its own words.
TEST_F(TitleTest, ALostConnectionIsToldOnTheNextVisitOnly)
{
    const struct
    {
        NetNotice notice;
        const char *picture;
    } cases[] = {{NET_NOTICE_LOST, "Title/Lost.png"},
                 {NET_NOTICE_CLOSED_EARLY, "Title/ClosedEarly.png"},
                 {NET_NOTICE_UNREADABLE, "Title/Unreadable.png"},
                 {NET_NOTICE_NO_MAP, "Title/NoMap.png"}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.picture);
        PostNetNotice(c.notice);
        Start();
        ASSERT_NE(title->GetNotice(), nullptr);
        EXPECT_EQ(ShownPicture(title->GetNotice()), c.picture);
        Step();
        queue->Clear();
        title->Render();
        ASSERT_GT(queue->GetCount(), 0);
        EXPECT_EQ(queue->GetAt(queue->GetCount() - 1), title->GetNotice()) << "drawn last, over the forest";
        queue->Clear();
        Leave();
        Start();
        EXPECT_EQ(title->GetNotice(), nullptr);
        Leave();
    }
}

namespace
{
struct SizedPicture
{
    const char *name;
    int width, height;
    GeRGBA colour;
};
// Sizes as the game's pictures have them; plain colours, each marked in its
// upper-left quarter so that a mirrored picture shows. The tree lets the
// layers under it show through.
const SizedPicture kSizedPictures[] = {
    {"Title/Sky.png", 800, 600, {120, 170, 230, 255}},
    {"Title/NearForest.png", 800, 600, {40, 120, 50, 255}},
    {"Title/BigTree.png", 800, 1200, {120, 80, 40, 110}},
    {"Fruit/Absorb.png", 100, 100, {200, 60, 200, 255}},
    {"Fruit/Normal.png", 100, 100, {230, 60, 40, 255}},
    {"Fruit/Terminate.png", 100, 100, {240, 200, 30, 255}},
    {"Title/Leaf_1.png", 40, 40, {30, 200, 60, 255}},
    {"Title/Leaf_2.png", 40, 40, {30, 200, 60, 255}},
    {"Title/Leaf_3.png", 40, 40, {30, 200, 60, 255}},
    {"Title/Single.png", 160, 48, {250, 250, 250, 255}},
};
} // namespace

// At rest with the pointer on Single: the forest's top rows at the bottom,
// the tree's upper half, the four fruits where the tree's vines end, each
// with its leaves, and Single's caption above its fruit, swung by 3 degrees.
TEST_F(TitleTest, AtRestWithSingleHoveredTheScreenShowsItsLayersInPlace)
{
    for (const SizedPicture &p : kSizedPictures)
    {
        WritePicture(std::string("Image/Textures/") + p.name, p.width, p.height, p.colour);
    }
    Start();
    StepToRest();
    // One hovered step: the caption shows and the leaves still hang.
    PointAtButton(CTitleScene::BUTTON_SINGLE);
    Step();
    ASSERT_EQ(HoveredButtons(), std::vector<int>{CTitleScene::BUTTON_SINGLE});
    queue->Clear();
    title->Render();
    DrawQueued();
    expectMatchesReference(Presented(), "game_title_at_rest");
}
