// Frame hierarchies: creation, marking and the dirty-frame list, lazy world
// matrices, the synchronisation pass and its object callbacks, attaching,
// detaching, destroying and cloning, and frame plugins.
#include <gtest/gtest.h>

#include <vector>

#include "geframe.h"
#include "support/enginefixture.h"

namespace {

// Mask that keeps only the low four bits of a frame's private flags, so the assertions below
// compare just those bits.
const GeUInt8 lowBits = 0x0F;

// Walks the global dirty-frame list from its sentinel link until it wraps back to it. An empty
// list gives 0, because the sentinel's next link points at itself.
int DirtyListLength()
{
    int count = 0;
    GeLinkList *list = &GESRCGLOBAL(dirtyFrames);
    for (GeLink *l = list->link.next; l != &list->link; l = l->next)
        count++;
    return count;
}

GeV3d V(GeReal x, GeReal y, GeReal z)
{
    return GeV3d{x, y, z};
}

// Compares each component to within 1e-4. Matrices built with floating-point trigonometry still
// match here, where cos 90 degrees is not exactly zero.
void ExpectV3dNear(const GeV3d &actual, const GeV3d &expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// An object on a frame whose sync callback counts its calls and can run a
// test's action.
struct CountingObject
{
    // Must stay the first member. CountSync casts the GeObjectHasFrame pointer straight back to
    // CountingObject, which only works while the header sits at offset zero.
    GeObjectHasFrame header;
    int syncs;
    // Optional hook that CountSync runs after counting. It is null unless a test sets it.
    void (*onSync)(CountingObject *self);
    // Frame that MarkOtherFrame moves on the next sync. The hook clears it so the move happens
    // once.
    GeFrame *toMark;
};

// Sync callback. It bumps the counter first, so a hook that marks frames is still counted, then
// returns the object unchanged.
GeObjectHasFrame *CountSync(GeObjectHasFrame *object)
{
    CountingObject *counting = (CountingObject *)object;
    counting->syncs++;
    if (counting->onSync)
        counting->onSync(counting);
    return object;
}

void InitCountingObject(CountingObject *object)
{
    *object = CountingObject();
    object->header.object.type = 1;
    object->header.syncCallback = CountSync;
}

// Child-iteration callback. The data pointer must be a std::vector<GeFrame *>, and children are
// appended in visit order so tests can assert that order.
GeFrame *CollectChild(GeFrame *child, void *data)
{
    ((std::vector<GeFrame *> *)data)->push_back(child);
    return child;
}

class FrameTest : public EngineTest
{
protected:
    // R with children A then B (added in that order), A with A1, B with B1.
    void BuildTree()
    {
        R = GeFrameCreate();
        A = GeFrameCreate();
        B = GeFrameCreate();
        A1 = GeFrameCreate();
        B1 = GeFrameCreate();
        GeFrameAddChild(R, A);
        GeFrameAddChild(R, B);
        GeFrameAddChild(A, A1);
        GeFrameAddChild(B, B1);
        // Adding children leaves marks behind. Syncing here lets every test start with an empty
        // dirty list, which the marking test asserts.
        _geFrameSyncDirty();
    }

    std::vector<GeFrame *> Children(GeFrame *frame)
    {
        std::vector<GeFrame *> children;
        GeFrameForAllChildren(frame, CollectChild, &children);
        return children;
    }

    // These stay null until BuildTree runs. Each test destroys the hierarchy it built.
    GeFrame *R = nullptr, *A = nullptr, *B = nullptr, *A1 = nullptr, *B1 = nullptr;
};

TEST_F(FrameTest, NewFrameIsACleanRootWithIdentityMatrices)
{
    GeFrame *frame = GeFrameCreate();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(GeFrameGetRoot(frame), frame);
    EXPECT_EQ(GeFrameGetParent(frame), nullptr);
    EXPECT_EQ(GeFrameDirty(frame), 0u);
    // A new frame's local and world matrices carry the same exact flags value, and the test pins
    // that value.
    EXPECT_EQ(GeFrameGetMatrix(frame)->flags, 0x20003u);
    EXPECT_EQ(GeFrameGetLTM(frame)->flags, 0x20003u);
    ExpectV3dNear(GeFrameGetMatrix(frame)->right, V(1, 0, 0));
    ExpectV3dNear(GeFrameGetLTM(frame)->at, V(0, 0, 1));
    // Creating a lone frame puts nothing on the dirty list.
    EXPECT_EQ(DirtyListLength(), 0);
    EXPECT_TRUE(GeFrameDestroy(frame));
    // reports collects the engine's debug messages. A plain create and destroy must produce none.
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(FrameTest, MarkingLazyWorldMatrixAndSynchronisation)
{
    BuildTree();
    ASSERT_EQ(DirtyListLength(), 0);
    GeV3d rootMove = V(10, 0, 0), childMove = V(0, 5, 0);
    GeFrameTranslate(R, &rootMove, geCOMBINEREPLACE);
    // Syncing after moving R means only A1's mark is pending when the flags are checked.
    _geFrameSyncDirty();
    GeFrameTranslate(A1, &childMove, geCOMBINEREPLACE);

    // Marking A1 leaves low bits 0x03 on the root R and 0x0C on A1 itself.
    EXPECT_EQ(geObjectGetPrivateFlags(R) & lowBits, 0x03);
    EXPECT_EQ(geObjectGetPrivateFlags(A1) & lowBits, 0x0C);
    // B1 has not moved since the last sync, yet it reports dirty because its hierarchy has pending
    // work.
    EXPECT_NE(GeFrameDirty(B1), 0u);
    // Two marked frames in one hierarchy still give a single list entry.
    EXPECT_EQ(DirtyListLength(), 1);

    // The lazy path computes the world matrix but keeps the objects pending.
    ExpectV3dNear(GeFrameGetLTM(A1)->pos, V(10, 5, 0));
    // Reading the world matrix drops R's low bits from 0x03 to 0x02. One bit is cleared and the
    // other is left for the sync pass, so the list entry stays.
    EXPECT_EQ(geObjectGetPrivateFlags(R) & lowBits, 0x02);
    EXPECT_EQ(DirtyListLength(), 1);

    EXPECT_TRUE(_geFrameSyncDirty());
    for (GeFrame *f : {R, A, B, A1, B1})
        EXPECT_EQ(geObjectGetPrivateFlags(f) & lowBits, 0) << f;
    EXPECT_EQ(DirtyListLength(), 0);
    // B1 inherits only R's (10,0,0), because B and B1 were never moved.
    ExpectV3dNear(GeFrameGetLTM(B1)->pos, V(10, 0, 0));
    GeFrameDestroyHierarchy(R);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(FrameTest, WorldMatrixAppliesChildModellingBeforeParent)
{
    BuildTree();
    GeV3d zAxis = V(0, 0, 1), move = V(1, 0, 0);
    // A 90-degree turn about z maps the x axis onto y.
    GeFrameRotate(A, &zAxis, 90.0f, geCOMBINEREPLACE);
    GeFrameTranslate(A1, &move, geCOMBINEREPLACE);
    // A1's origin is A1's translation rotated by A: (1,0,0) -> (0,1,0).
    ExpectV3dNear(GeFrameGetLTM(A1)->pos, V(0, 1, 0));
    // A1 has no rotation of its own, so its right axis is A's rotated right axis, (1,0,0) ->
    // (0,1,0).
    ExpectV3dNear(GeFrameGetLTM(A1)->right, V(0, 1, 0));
    GeFrameDestroyHierarchy(R);
}

TEST_F(FrameTest, MarkingSeveralFramesListsTheRootOnce)
{
    BuildTree();
    GeV3d move = V(1, 2, 3);
    GeFrameTranslate(A1, &move, geCOMBINEPOSTCONCAT);
    GeFrameTranslate(B1, &move, geCOMBINEPOSTCONCAT);
    // An explicit update on a root whose hierarchy is already listed adds no second entry.
    GeFrameUpdateObjects(R);
    EXPECT_EQ(DirtyListLength(), 1);

    GeFrame *other = GeFrameCreate();
    // A separate root gets its own entry, making two.
    GeFrameUpdateObjects(other);
    EXPECT_EQ(DirtyListLength(), 2);
    // Most recently dirtied first.
    EXPECT_EQ(GESRCGLOBAL(dirtyFrames).link.next, &other->dirtyLink);
    _geFrameSyncDirty();
    GeFrameDestroy(other);
    GeFrameDestroyHierarchy(R);
}

TEST_F(FrameTest, AddingADirtyRootMovesItsPendingWorkToTheNewRoot)
{
    GeFrame *parent = GeFrameCreate();
    GeFrame *child = GeFrameCreate();
    GeV3d move = V(0, 0, 7);
    GeFrameTranslate(child, &move, geCOMBINEREPLACE);
    ASSERT_EQ(DirtyListLength(), 1);

    // The child was a listed root. After the add the count stays 1, the head entry is the
    // parent's, and the child's 0x03 bits are cleared while it still reports dirty.
    GeFrameAddChild(parent, child);
    EXPECT_EQ(DirtyListLength(), 1);
    EXPECT_EQ(GESRCGLOBAL(dirtyFrames).link.next, &parent->dirtyLink);
    EXPECT_EQ(geObjectGetPrivateFlags(child) & 0x03, 0);
    EXPECT_NE(GeFrameDirty(child), 0u);
    _geFrameSyncDirty();
    // The pending translation survives the handover. The parent is identity, so the child's world
    // position equals its local (0,0,7).
    ExpectV3dNear(GeFrameGetLTM(child)->pos, V(0, 0, 7));

    // Without update, a dirty root that stops being a root is not left in
    // the list either: its work goes to the new hierarchy.
    GeFrame *second = GeFrameCreate();
    GeFrameTranslate(second, &move, geCOMBINEREPLACE);
    // The no-update variant moves the list entry to the parent in the same way.
    GeFrameAddChildNoUpdate(parent, second);
    EXPECT_EQ(DirtyListLength(), 1);
    EXPECT_EQ(GESRCGLOBAL(dirtyFrames).link.next, &parent->dirtyLink);
    _geFrameSyncDirty();
    EXPECT_EQ(DirtyListLength(), 0);
    GeFrameDestroyHierarchy(parent);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(FrameTest, ChildrenAreListedNewestFirstAndClonesReverseThem)
{
    GeFrame *p = GeFrameCreate(), *c1 = GeFrameCreate(), *c2 = GeFrameCreate();
    GeFrameAddChild(p, c1);
    GeFrameAddChild(p, c2);
    // c2 was added last and is listed first.
    EXPECT_EQ(Children(p), (std::vector<GeFrame *>{c2, c1}));

    GeV3d marker = V(1, 0, 0);
    GeFrameTranslate(c1, &marker, geCOMBINEREPLACE);
    // The clone lists the children in reverse, so cloneChildren[0] is c1's clone. It is recognised
    // by the marker translation it copied.
    GeFrame *clone = GeFrameCloneHierarchy(p);
    ASSERT_NE(clone, nullptr);
    std::vector<GeFrame *> cloneChildren = Children(clone);
    ASSERT_EQ(cloneChildren.size(), 2u);
    // c1' first: it carries c1's translation.
    ExpectV3dNear(GeFrameGetMatrix(cloneChildren[0])->pos, V(1, 0, 0));
    ExpectV3dNear(GeFrameGetMatrix(cloneChildren[1])->pos, V(0, 0, 0));
    GeFrameDestroyHierarchy(clone);
    GeFrameDestroyHierarchy(p);
}

TEST_F(FrameTest, RemovedChildBecomesADirtyRootOfItsSubtree)
{
    BuildTree();
    // RemoveChild returns the detached frame, and A becomes the root of its own subtree, A1
    // included.
    EXPECT_EQ(GeFrameRemoveChild(A), A);
    EXPECT_EQ(GeFrameGetParent(A), nullptr);
    EXPECT_EQ(GeFrameGetRoot(A), A);
    EXPECT_EQ(GeFrameGetRoot(A1), A);
    EXPECT_EQ(Children(R), (std::vector<GeFrame *>{B}));
    // The detached A gets low bits 0x03 as a dirty root, while the old root R stays unmarked.
    EXPECT_EQ(geObjectGetPrivateFlags(A) & 0x03, 0x03);
    EXPECT_EQ(GeFrameDirty(R), 0u); // the old hierarchy is not marked
    // R keeps R, B and B1 (3), and A holds A and A1 (2). The count includes the frame it starts
    // from.
    EXPECT_EQ(GeFrameCount(R), 3);
    EXPECT_EQ(GeFrameCount(A), 2);
    _geFrameSyncDirty();
    GeFrameDestroyHierarchy(A);
    GeFrameDestroyHierarchy(R);
}

TEST_F(FrameTest, CountIncludesEveryFrameOfTheSubtree)
{
    GeFrame *root = GeFrameCreate(), *a = GeFrameCreate(), *b = GeFrameCreate(),
            *c = GeFrameCreate();
    GeFrameAddChild(root, a);
    GeFrameAddChild(root, b);
    GeFrameAddChild(b, c);
    // root, a, b and c make 4, with the starting frame counted.
    EXPECT_EQ(GeFrameCount(root), 4);
    GeFrameDestroyHierarchy(root);
}

TEST_F(FrameTest, CloneLinksSourceFramesToTheirClonesUntilPurged)
{
    BuildTree();
    // While the clone links exist, each source frame's root points at its own clone.
    // GeFrameGetRoot(R) returns the clone root, and the test reads the mapping this way.
    GeFrame *clone = _geFrameCloneAndLinkClones(R);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(GeFrameGetRoot(R), clone);
    EXPECT_EQ(GeFrameCount(clone), 5);
    // Each source frame maps to a distinct clone in the new hierarchy.
    std::vector<GeFrame *> mapped;
    for (GeFrame *f : {R, A, B, A1, B1})
    {
        GeFrame *c = GeFrameGetRoot(f);
        EXPECT_NE(c, f);
        EXPECT_EQ(GeFrameGetRoot(c), clone);
        mapped.push_back(c);
    }
    // Parent links in the clone mirror the source: the parent of A1's clone is A's clone.
    EXPECT_EQ(GeFrameGetParent(GeFrameGetRoot(A1)), GeFrameGetRoot(A));
    EXPECT_EQ(GeFrameGetParent(GeFrameGetRoot(B1)), GeFrameGetRoot(B));

    // Purging points every source root back at R. The clone keeps the dirty-root bits 0x03.
    _geFramePurgeClone(R);
    for (GeFrame *f : {R, A, B, A1, B1})
        EXPECT_EQ(GeFrameGetRoot(f), R);
    // The clone is a dirty root with its world matrices pending.
    EXPECT_EQ(geObjectGetPrivateFlags(clone) & 0x03, 0x03);
    EXPECT_EQ(GeFrameDirty(R), 0u);
    GeFrameDestroyHierarchy(clone);
    GeFrameDestroyHierarchy(R);
}

TEST_F(FrameTest, CloneOfASubFrameRestoresRootsToTheHierarchyRoot)
{
    BuildTree();
    GeFrame *clone = GeFrameCloneHierarchy(A);
    ASSERT_NE(clone, nullptr);
    // Cloning the non-root frame A gives a detached copy. The source frames' roots go back to R
    // afterwards.
    EXPECT_EQ(GeFrameGetParent(clone), nullptr);
    EXPECT_EQ(GeFrameGetRoot(A), R);
    EXPECT_EQ(GeFrameGetRoot(A1), R);
    GeFrameDestroyHierarchy(clone);
    GeFrameDestroyHierarchy(R);
}

TEST_F(FrameTest, EveryObjectIsToldOncePerPass)
{
    BuildTree();
    CountingObject onRoot, onA1, onB1;
    InitCountingObject(&onRoot);
    InitCountingObject(&onA1);
    InitCountingObject(&onB1);
    _geObjectHasFrameSetFrame(&onRoot, R);
    _geObjectHasFrameSetFrame(&onA1, A1);
    _geObjectHasFrameSetFrame(&onB1, B1);
    // The first pass calls each object's callback once. Attaching the objects left work pending on
    // their frames.
    _geFrameSyncDirty();
    for (CountingObject *o : {&onRoot, &onA1, &onB1})
        EXPECT_EQ(o->syncs, 1);

    GeV3d move = V(1, 0, 0);
    // A and A1 move in the same pass, yet onA1 is still told once. A1's world x is A's 1 plus its
    // own 1, which gives 2.
    GeFrameTranslate(A, &move, geCOMBINEPOSTCONCAT);
    GeFrameTranslate(A1, &move, geCOMBINEPOSTCONCAT);
    GeFrameTranslate(B1, &move, geCOMBINEPOSTCONCAT);
    _geFrameSyncDirty();
    for (CountingObject *o : {&onRoot, &onA1, &onB1})
        EXPECT_EQ(o->syncs, 2);
    ExpectV3dNear(GeFrameGetLTM(A1)->pos, V(2, 0, 0));

    // Objects only: nothing moved, the objects are told again.
    GeFrameUpdateObjects(R);
    // Clears bits 0x01 and 0x04 of R's private flags and keeps the rest of the update mark. The
    // next pass still calls every object's callback.
    geObjectSetPrivateFlags(R, geObjectGetPrivateFlags(R) & ~0x05);
    _geFrameSyncDirty();
    for (CountingObject *o : {&onRoot, &onA1, &onB1})
        EXPECT_EQ(o->syncs, 3);

    for (CountingObject *o : {&onRoot, &onA1, &onB1})
        _geObjectHasFrameReleaseFrame(o);
    GeFrameDestroyHierarchy(R);
    // Only assertion messages are checked in this test.
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// Runs inside a sync callback. It moves toMark once and nulls it, so later passes do not mark the
// frame again.
void MarkOtherFrame(CountingObject *self)
{
    if (self->toMark)
    {
        GeV3d move = {0, 1, 0};
        GeFrameTranslate(self->toMark, &move, geCOMBINEPOSTCONCAT);
        self->toMark = nullptr;
    }
}

TEST_F(FrameTest, AFrameMarkedDuringThePassIsSynchronisedByTheNext)
{
    // Cases: the marked frame is in the hierarchy being walked, already
    // visited (R lists B before A); not yet visited; in a hierarchy the pass
    // handled before.
    BuildTree();
    GeFrame *first = GeFrameCreate();
    CountingObject watcher, marker;
    InitCountingObject(&watcher);
    InitCountingObject(&marker);
    marker.onSync = MarkOtherFrame;

    struct Case
    {
        GeFrame *markerFrame;
        GeFrame *target;
    } cases[] = {{A1, B}, {R, A1}, {R, first}};

    for (const Case &c : cases)
    {
        _geObjectHasFrameSetFrame(&watcher, c.target);
        _geObjectHasFrameSetFrame(&marker, c.markerFrame);
        // The other hierarchy is walked first when it was dirtied last.
        GeFrameUpdateObjects(first);
        // This pass settles the attachments and any earlier case, so each case starts with an
        // empty list.
        _geFrameSyncDirty();
        marker.toMark = c.target;
        GeFrameUpdateObjects(c.markerFrame);
        // In the third case, dirtying first after R puts first at the head of the list. The pass
        // then handles first before R's callback marks it.
        if (c.target == first)
            GeFrameUpdateObjects(first);
        _geFrameSyncDirty();

        // The mark made during the pass is still pending after the pass.
        EXPECT_NE(GeFrameDirty(c.target), 0u) << "the mark was lost";
        GeFrame *root = GeFrameGetRoot(c.target);
        GeLinkList *list = &GESRCGLOBAL(dirtyFrames);
        EXPECT_EQ(DirtyListLength(), 1);
        // The mark leaves exactly one entry, the target's root, at the head of the list.
        EXPECT_EQ(list->link.next, &root->dirtyLink);

        int before = watcher.syncs;
        // For the root frame first, the world position after the next pass must equal this local
        // position.
        GeV3d expectedPos = GeFrameGetMatrix(c.target)->pos;
        _geFrameSyncDirty();
        // The following pass tells the watcher exactly once.
        EXPECT_EQ(watcher.syncs, before + 1);
        EXPECT_EQ(GeFrameDirty(c.target), 0u);
        EXPECT_EQ(DirtyListLength(), 0);
        if (c.target == first)
            ExpectV3dNear(GeFrameGetLTM(first)->pos, expectedPos);
    }
    _geObjectHasFrameReleaseFrame(&watcher);
    _geObjectHasFrameReleaseFrame(&marker);
    GeFrameDestroy(first);
    GeFrameDestroyHierarchy(R);
}

TEST_F(FrameTest, DestroyingAMiddleFrameOrphansItsChildrenAsRoots)
{
    BuildTree();
    // Destroying a heap frame returns true. A1 is orphaned as its own root rather than destroyed.
    EXPECT_TRUE(GeFrameDestroy(A));
    EXPECT_EQ(Children(R), (std::vector<GeFrame *>{B}));
    EXPECT_EQ(GeFrameGetParent(A1), nullptr);
    EXPECT_EQ(GeFrameGetRoot(A1), A1);
    _geFrameSyncDirty();
    EXPECT_EQ(DirtyListLength(), 0);
    // A1 is no longer in R's hierarchy, so it is destroyed on its own.
    GeFrameDestroy(A1);
    GeFrameDestroyHierarchy(R);
}

TEST_F(FrameTest, DestroyingAHierarchyBelowAParentDetachesItFirst)
{
    BuildTree();
    GeV3d move = V(1, 1, 1);
    GeFrameTranslate(B1, &move, geCOMBINEREPLACE);
    // B1 was still marked when its hierarchy was destroyed. R then holds R, A and A1, and the next
    // pass runs without them.
    EXPECT_TRUE(GeFrameDestroyHierarchy(B));
    EXPECT_EQ(Children(R), (std::vector<GeFrame *>{A}));
    EXPECT_EQ(GeFrameCount(R), 3);
    _geFrameSyncDirty();
    GeFrameDestroyHierarchy(R);
}

TEST_F(FrameTest, AddingAnAncestorAsChildIsRefused)
{
    BuildTree();
    // Adding R under A1 would form a cycle. The engine reports an assertion naming the failed
    // check and leaves R unparented with all 5 frames.
    GeFrameAddChild(A1, R);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeFrameAddChild",
                            "!geFrameIsAParentOf(child, parent)"));
    EXPECT_EQ(GeFrameGetParent(R), nullptr);
    EXPECT_EQ(GeFrameCount(R), 5);
    // Adding A to itself leaves A's parent unchanged.
    GeFrameAddChild(A, A);
    EXPECT_EQ(GeFrameGetParent(A), R);
    GeFrameDestroyHierarchy(R);
}

TEST_F(FrameTest, RotateReadsAnAxisThatPointsIntoItsOwnMatrix)
{
    GeFrame *frame = GeFrameCreate();
    // Rotating about the frame's own at axis (0,0,1) by 90 degrees.
    GeFrameRotate(frame, &GeFrameGetMatrix(frame)->at, 90.0f, geCOMBINEREPLACE);
    ExpectV3dNear(GeFrameGetMatrix(frame)->right, V(0, 1, 0));
    ExpectV3dNear(GeFrameGetMatrix(frame)->at, V(0, 0, 1));
    GeFrameDestroy(frame);
}

// --- plugins -------------------------------------------------------------

int constructed = 0;
// Counters for the plugin callbacks, reset by RegisterPlugins for each test.
int destructed = 0;
int copied = 0;
// When set, PluginConstruct refuses and returns null.
bool failConstruction = false;
// Byte offset of the plugin data inside each frame, as returned by registration.
GeInt32 pluginOffset = -1;

// Zeroes the four plugin bytes at the given offset. Returning null refuses construction, and the
// count is not incremented then.
void *PluginConstruct(void *object, GeInt32 offset, GeInt32)
{
    if (failConstruction)
        return nullptr;
    constructed++;
    *(GeInt32 *)((GeUInt8 *)object + offset) = 0;
    return object;
}

void *PluginDestruct(void *object, GeInt32, GeInt32)
{
    destructed++;
    return object;
}

// Copies the plugin integer from the source frame to the same offset in the destination.
void *PluginCopy(void *dst, const void *src, GeInt32 offset, GeInt32)
{
    copied++;
    *(GeInt32 *)((GeUInt8 *)dst + offset) = *(const GeInt32 *)((const GeUInt8 *)src + offset);
    return dst;
}

class FramePluginTest : public FrameTest
{
protected:
    void RegisterPlugins() override
    {
        constructed = destructed = copied = 0;
        failConstruction = false;
        // Registers 4 bytes with the three callbacks. The returned offset locates each frame's
        // copy of those bytes.
        pluginOffset = GeFrameRegisterPlugin(4, 0xFF01, PluginConstruct, PluginDestruct,
                                             PluginCopy);
    }
};

TEST_F(FramePluginTest, PluginDataIsConstructedCopiedToClonesAndDestroyed)
{
    // The offset must be at least sizeof(GeFrame), so the plugin bytes follow the frame structure.
    ASSERT_GT(pluginOffset, (GeInt32)sizeof(GeFrame) - 1);
    BuildTree();
    // Five frames give five constructions.
    EXPECT_EQ(constructed, 5);
    *(GeInt32 *)((GeUInt8 *)A1 + pluginOffset) = 42;
    GeFrame *clone = GeFrameCloneHierarchy(R);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(constructed, 10);
    // The clone constructs five more and copies five, one per source frame.
    EXPECT_EQ(copied, 5);
    // R lists B then A, so the reversed clone lists A' first, and A' has only A1'.
    GeFrame *a1Clone = Children(Children(clone)[0])[0]; // R lists B, A; the clone A', B'
    EXPECT_EQ(*(GeInt32 *)((GeUInt8 *)a1Clone + pluginOffset), 42);
    EXPECT_TRUE(GeFrameValidatePlugins(a1Clone));
    GeFrameDestroyHierarchy(clone);
    GeFrameDestroyHierarchy(R);
    // Five source frames plus five clones give 10 destructions.
    EXPECT_EQ(destructed, 10);
}

TEST_F(FramePluginTest, RefusedConstructionFailsCreateAndClone)
{
    GeFrame *frame = GeFrameCreate();
    ASSERT_NE(frame, nullptr);
    failConstruction = true;
    // A refused construction makes GeFrameCreate return null.
    EXPECT_EQ(GeFrameCreate(), nullptr);
    GeFrame *child = nullptr;
    failConstruction = false;
    child = GeFrameCreate();
    GeFrameAddChild(frame, child);
    failConstruction = true;
    // The clone fails when construction is refused. The child's root still comes back as frame, so
    // no clone link is left behind.
    EXPECT_EQ(GeFrameCloneHierarchy(frame), nullptr);
    EXPECT_EQ(GeFrameGetRoot(child), frame);
    failConstruction = false;
    _geFrameSyncDirty();
    EXPECT_EQ(DirtyListLength(), 0);
    GeFrameDestroyHierarchy(frame);
}

class StaticFrameTest : public FrameTest
{
protected:
    // Reserves a static plugin size of 0 instead of registering plugins.
    void RegisterPlugins() override { _geFrameSetStaticPluginsSize(0); }
    void TearDown() override
    {
        FrameTest::TearDown();
        // The reservation outlives the engine; later tests register plugins.
        frameTKList.staticAlloc = FALSE;
        frameTKList.maxObjectSize = 0;
    }
};

TEST_F(StaticFrameTest, StaticFrameCannotBeDestroyed)
{
    // Caller-owned, 8-aligned storage with 64 spare bytes beyond GeFrame.
    alignas(8) GeUInt8 memory[sizeof(GeFrame) + 64];
    GeFrame *frame = (GeFrame *)memory;
    // Initialising caller memory sets the static private flag.
    ASSERT_TRUE(_geFrameInit(frame));
    EXPECT_EQ(geObjectGetPrivateFlags(frame) & geFRAMEPRIVATESTATIC, geFRAMEPRIVATESTATIC);
    EXPECT_FALSE(GeFrameDestroy(frame));
    // Destroy refuses a static frame and records this error code. _geFrameDeInit is what releases
    // it.
    EXPECT_EQ(TakeError().errorCode, E_GE_FRAMEDESTROYSTATIC);
    EXPECT_TRUE(_geFrameDeInit(frame));
}

} // namespace
