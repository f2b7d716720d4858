// eventdispatcher_test.cpp - events and their dispatch, scene changes
// through the application, and the singletons' getters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cinputmanager.h"
#include "app/csystem.h"
#include "base/cscene.h"

namespace
{
// Shared by the handlers and scenes below; each test that reads it clears it first.
std::vector<std::string> journal;

class RecordingHandler : public CEventHandler
{
public:
    // With repost set, handling scene 1 posts a change to scene 2 on that dispatcher.
    explicit RecordingHandler(const char *name, CEventDispatcher *repost = nullptr) : name(name), repost(repost) {}
    void OnEvent(CEvent *event) override
    {
        // These handlers are registered only for EVENT_SCENE_CHANGE, so every event they get is a
        // CSceneChangeEvent.
        journal.push_back(name + ":" + std::to_string(static_cast<CSceneChangeEvent *>(event)->GetSceneId()));
        if (repost && static_cast<CSceneChangeEvent *>(event)->GetSceneId() == 1)
        {
            CSceneChangeEvent *next = new CSceneChangeEvent();
            next->SetSceneId(2);
            repost->Post(next, 0.0f);
        }
    }

    std::string name;
    CEventDispatcher *repost;
};

// Counts live instances so a test can see whether the dispatcher deleted an event.
class CountedEvent : public CEvent
{
public:
    explicit CountedEvent(int type) { SetType(type); ++alive; }
    ~CountedEvent() override { --alive; }
    static int alive;
};
int CountedEvent::alive = 0;

CSceneChangeEvent *SceneChange(int id)
{
    CSceneChangeEvent *event = new CSceneChangeEvent();
    event->SetSceneId(id);
    return event;
}

TEST(EventDispatcher, HandsEventsToTheFirstHandlerOfTheirTypeInPostingOrder)
{
    journal.clear();
    CEventDispatcher dispatcher;
    RecordingHandler first("first", &dispatcher);
    RecordingHandler second("second");
    dispatcher.Register(EVENT_SCENE_CHANGE, &first);
    // second is registered too, but the journal shows only first, so just the first handler of a
    // type is called.
    dispatcher.Register(EVENT_SCENE_CHANGE, &second);
    dispatcher.Post(SceneChange(1), 0.0f);
    // A negative delay is already due, like 0, and keeps its place after scene 1.
    dispatcher.Post(SceneChange(3), -1.0f);
    EXPECT_TRUE(journal.empty());
    dispatcher.Dispatch();
    // The event the handler posted meanwhile is handled in the same dispatch.
    EXPECT_EQ(journal, (std::vector<std::string>{"first:1", "first:3", "first:2"}));
}

TEST(EventDispatcher, DeletesEventsWithoutHandler)
{
    CEventDispatcher dispatcher;
    dispatcher.Post(new CountedEvent(7), 0.0f);
    EXPECT_EQ(CountedEvent::alive, 1);
    dispatcher.Dispatch();
    EXPECT_EQ(CountedEvent::alive, 0);
}

TEST(EventDispatcher, DelayedEventsWaitForTheirTimeOnTheRunningClock)
{
    journal.clear();
    CEventDispatcher dispatcher;
    RecordingHandler handler("h");
    dispatcher.Register(EVENT_SCENE_CHANGE, &handler);
    dispatcher.Post(SceneChange(5), 0.5f);
    dispatcher.Post(SceneChange(6), 0.25f);
    // After 0.3 only the event due at 0.25 is handled. The further 0.2 brings the clock to 0.5,
    // and then the other is handled.
    dispatcher.AdvanceClock(0.3f);
    dispatcher.Dispatch();
    EXPECT_EQ(journal, (std::vector<std::string>{"h:6"}));
    dispatcher.AdvanceClock(0.2f);
    dispatcher.Dispatch();
    EXPECT_EQ(journal, (std::vector<std::string>{"h:6", "h:5"}));
}

TEST(EventDispatcher, EventsLeftQueuedAreFreedWithTheDispatcher)
{
    {
        CEventDispatcher dispatcher;
        dispatcher.Post(new CountedEvent(1), 0.0f);
        // Never dispatched: one is due now and the other in 2.0. Both must be deleted when the
        // dispatcher goes out of scope.
        dispatcher.Post(new CountedEvent(1), 2.0f);
        EXPECT_EQ(CountedEvent::alive, 2);
    }
    EXPECT_EQ(CountedEvent::alive, 0);
}

// Scenes that write their life into the journal.
class JournalScene : public CScene
{
public:
    // Creation is logged as well, so the journal shows each new scene after the old one's release.
    explicit JournalScene(const char *name) : name(name) { journal.push_back(this->name + " new"); }
    bool Init() override
    {
        journal.push_back(name + " init id " + std::to_string(GetId()));
        return true;
    }
    void Release() override { journal.push_back(name + " release"); }
    void Update() override {}
    void Render() override {}

    std::string name;
};

class SceneChangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        journal.clear();
        // The creators being replaced are kept and put back in TearDown, so other tests in the
        // process find them again.
        saved[0] = RegisterSceneCreator(SCENE_TITLE, [] { return (CScene *)new JournalScene("title"); });
        saved[1] = RegisterSceneCreator(SCENE_ROOM, [] { return (CScene *)new JournalScene("room"); });
        // An id left without a scene, whatever other tests in this process registered.
        saved[2] = RegisterSceneCreator(SCENE_SCORE, nullptr);
        // The system is registered as the handler of its own scene changes, so Dispatch passes
        // posted changes to it.
        system.Register(EVENT_SCENE_CHANGE, &system);
    }
    void TearDown() override
    {
        system.Shutdown();
        RegisterSceneCreator(SCENE_TITLE, saved[0]);
        RegisterSceneCreator(SCENE_ROOM, saved[1]);
        RegisterSceneCreator(SCENE_SCORE, saved[2]);
    }

    CSystem system;
    SceneCreator saved[3];
};

TEST_F(SceneChangeTest, TwoChangesInOneStepAreBothMadeInPostingOrder)
{
    system.Post(SceneChange(SCENE_TITLE), 0.0f);
    system.Post(SceneChange(SCENE_ROOM), 0.0f);
    system.Dispatch();
    // Init sees id 0 for both scenes, while afterwards the room answers SCENE_ROOM.
    EXPECT_EQ(journal, (std::vector<std::string>{"title new", "title init id 0", "title release", "room new",
                                                 "room init id 0"}));
    ASSERT_NE(system.GetCurrentScene(), nullptr);
    EXPECT_EQ(system.GetCurrentScene()->GetId(), SCENE_ROOM);
}

TEST_F(SceneChangeTest, AnIdWithoutSceneLeavesNoScene)
{
    system.ChangeScene(SCENE_TITLE);
    // SCENE_SCORE has no creator: the title is still released and no scene takes its place.
    system.ChangeScene(SCENE_SCORE);
    EXPECT_EQ(system.GetCurrentScene(), nullptr);
    EXPECT_EQ(journal.back(), "title release");
}

TEST(Singletons, GettersAnswerNullBeforeConstructionAndAfterDestruction)
{
    // Constructing a manager makes it the instance and destroying it sets the instance back to
    // null, as the checks after the inner scope show.
    EXPECT_EQ(CSingleton<CInputManager>::GetInstance(), nullptr);
    {
        CInputManager input;
        EXPECT_EQ(CSingleton<CInputManager>::GetInstance(), &input);
        CSystem system;
        // The base sits after three others in the application.
        EXPECT_EQ(CSingleton<CSystem>::GetInstance(), &system);
    }
    EXPECT_EQ(CSingleton<CInputManager>::GetInstance(), nullptr);
    EXPECT_EQ(CSingleton<CSystem>::GetInstance(), nullptr);
}
} // namespace
