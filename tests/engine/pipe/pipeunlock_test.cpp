// Unlocking pipelines: the packed form, the topological order, refused graphs
// that stay editable, cluster requirements and slots, node hooks, and the
// record sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "pipe/p2/gxpipeimpl.h"
#include "pipetest.h"

namespace {

// Its helpers index pipeline->nodes directly, so their node numbers are positions in the array as
// it stands when they are called.
class PipeUnlockTest : public PipeTest
{
protected:
    // Adds a path from output `output` of node `from` to node `to`.
    void Path(GxPipeline *pipeline, GeUInt32 from, GeUInt32 output, GeUInt32 to)
    {
        // The output is given as the address of its slot in the source node, and the target as the
        // node's address.
        ASSERT_EQ(GxLockedPipeAddPath(pipeline, &pipeline->nodes[from].outputs[output], &pipeline->nodes[to]),
                  pipeline);
    }
    // Adds one node as a fragment of its own.
    void Add(GxPipeline *pipeline, TestNode &node)
    {
        // The none after the one definition ends the fragment's list.
        ASSERT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, node.Def(), none), pipeline);
    }
    // The slot of a cluster of interest at a node.
    static GeUInt32 SlotOf(const GxPipeline *pipeline, GeUInt32 node, GeUInt32 cluster)
    {
        // Maps the node's cluster-of-interest index, which is the order of its Cluster calls, to a
        // pipeline-wide slot, or gxNONODE when that cluster gets no slot.
        return pipeline->nodes[node].inputToClusterSlot[cluster];
    }
};

// Its third field shows up as the creation attributes of the cluster reference that the maker's
// slot holds.
GxClusterDefinition positions = {"positions", 12, 0x1};
GxClusterDefinition colours = {"colours", 4, 0x2};

// Unlocking a pipeline with no nodes does no packing, and unlocking an already unlocked pipeline
// fails with E_GX_UNLOCKEDPIPE.
TEST_F(PipeUnlockTest, UnlockingAnEmptyPipelineOnlyClearsTheLock)
{
    GxPipeline *pipeline = LockedEmpty();
    void *block = pipeline->superBlock;
    EXPECT_EQ(GxLockedPipeUnlock(pipeline), pipeline);
    EXPECT_FALSE(pipeline->locked);
    // The same block address shows that no new super block was built.
    EXPECT_EQ(pipeline->superBlock, block);
    EXPECT_EQ(GxLockedPipeUnlock(pipeline), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GX_UNLOCKEDPIPE);
}

TEST_F(PipeUnlockTest, AOneNodePipelinePacksIntoTheNodeAPacketAndOneContinuityWord)
{
    TestNode &single = Node("single.gvl", 0).WithHooks();
    GxPipeline *pipeline = Keep(MakePipeline({single.Def()}));
    EXPECT_FALSE(pipeline->locked);
    // One node with no clusters packs into exactly one GxPipelineNode, the embedded packet and one
    // GeUInt32 of continue bits, with the last two each rounded up by GxPipeAlign.
    EXPECT_EQ(pipeline->superBlockSize,
              sizeof(GxPipelineNode) + GxPipeAlign(sizeof(GxPacket)) + GxPipeAlign(sizeof(GeUInt32)));
    EXPECT_EQ(pipeline->numClusterSlots, 0u);
    EXPECT_EQ(pipeline->embeddedPacket->clusterCount, 0u);
    EXPECT_EQ(pipeline->embeddedPacketState, gxPKST_NONE);
    EXPECT_EQ(pipeline->nodes[0].slotContinueBits[0], 0xFFFFFFFFu);
    // After the unlock the sort data is gone, and a node with zero outputs has no outputs array.
    EXPECT_EQ(pipeline->nodes[0].topSortData, nullptr);
    EXPECT_EQ(pipeline->nodes[0].outputs, nullptr);
    // InputPipesCnt counts the unlocked pipelines that use the definition: defInit runs only for
    // the first, while nodeInit and config run once per pipeline.
    EXPECT_EQ(single.Def()->InputPipesCnt, 1);

    GxPipeline *second = Keep(MakePipeline({single.Def()}));
    ASSERT_FALSE(second->locked);
    EXPECT_EQ(single.Def()->InputPipesCnt, 2);
    EXPECT_EQ(Hooks().defInit, 1) << "once for the definition";
    EXPECT_EQ(Hooks().nodeInit, 2);
    EXPECT_EQ(Hooks().config, 2);
}

TEST_F(PipeUnlockTest, NodesAreSortedWithTheirPathsRenumbered)
{
    TestNode &a = Node("A.gvl");
    TestNode &b = Node("B.gvl");
    TestNode &c = Node("C.gvl", 2);
    GxPipeline *pipeline = LockedEmpty();
    // The order of adding makes A index 0, C index 1 and B index 2 before the sort.
    Add(pipeline, a);
    Add(pipeline, c);
    Add(pipeline, b);
    Path(pipeline, 0, 0, 2); // A -> B
    Path(pipeline, 2, 0, 1); // B -> C
    ASSERT_EQ(GxLockedPipeUnlock(pipeline), pipeline);
    EXPECT_STREQ(pipeline->nodes[0].nodeDef->name, "A.gvl");
    EXPECT_STREQ(pipeline->nodes[1].nodeDef->name, "B.gvl");
    EXPECT_STREQ(pipeline->nodes[2].nodeDef->name, "C.gvl");
    // After the sort each output holds its target's new index, and C's two unconnected outputs
    // hold gxNONODE.
    EXPECT_EQ(pipeline->nodes[0].outputs[0], 1u);
    EXPECT_EQ(pipeline->nodes[1].outputs[0], 2u);
    EXPECT_EQ(pipeline->nodes[2].outputs[0], gxNONODE);
    EXPECT_EQ(pipeline->nodes[2].outputs[1], gxNONODE);
    EXPECT_EQ(pipeline->entryPoint, 0u);

    ASSERT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline);
    EXPECT_EQ(Hooks().bodies, std::vector<std::string>({"A.gvl"})) << "only the entry runs without packets";
}

TEST_F(PipeUnlockTest, RefusedGraphsStayLockedAndEditable)
{
    TestNode &a = Node("a.gvl", 2);
    TestNode &b = Node("b.gvl");
    TestNode &c = Node("c.gvl");
    struct Case
    {
        const char *what;
        GeInt32 code;
        const char *message;
    };
    const Case cases[] = {
        {"cycle", E_GX_CYCLICPIPELINE, "E_GX_CYCLICPIPELINE : Pipeline contains cycles; illegal"},
        {"fragment", E_GX_FRAGMENTEDPIPELINE,
         "E_GX_FRAGMENTEDPIPELINE : Pipeline forms two or more unconnected graphs; illegal"},
        {"entry", E_GX_INVALIDENTRYPOINT, "E_GX_INVALIDENTRYPOINT : Pipeline has an invalid entry point"},
    };
    for (const Case &k : cases)
    {
        // Left locked so each case can bend the fragment's a, b, c chain before the unlock.
        GxPipeline *pipeline = MakePipeline({a.Def(), b.Def(), c.Def()}, false);
        Keep(pipeline);
        if (std::string(k.what) == "cycle")
            Path(pipeline, 2, 0, 1); // c -> b, while b -> c
        else if (std::string(k.what) == "fragment")
            ASSERT_EQ(GxLockedPipeDeletePath(pipeline, &pipeline->nodes[1].outputs[0], &pipeline->nodes[2]),
                      pipeline);
        else
            Path(pipeline, 2, 0, 0); // into the entry
        // Earlier reports and the pending error are cleared so that only this unlock's are
        // checked.
        reports.Clear();
        TakeError();
        EXPECT_EQ(GxLockedPipeUnlock(pipeline), nullptr) << k.what;
        EXPECT_EQ(TakeError().errorCode, k.code) << k.what;
        EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "PipelineUnlockTopSort", k.message)) << k.what;
        // A refused unlock keeps the pipeline locked with all three nodes.
        EXPECT_TRUE(pipeline->locked);
        EXPECT_EQ(pipeline->numNodes, 3u);

        // Still editable: mend the graph and unlock.
        for (GeUInt32 n = 0; n < 3; n++)
            for (GeUInt32 o = 0; o < pipeline->nodes[n].numOutputs; o++)
                pipeline->nodes[n].outputs[o] = gxNONODE;
        GeUInt32 aIndex = 0, bIndex = 0, cIndex = 0;
        GxPipelineFindNodeByName(pipeline, "a.gvl", nullptr, &aIndex);
        GxPipelineFindNodeByName(pipeline, "b.gvl", nullptr, &bIndex);
        GxPipelineFindNodeByName(pipeline, "c.gvl", nullptr, &cIndex);
        Path(pipeline, aIndex, 0, bIndex);
        Path(pipeline, bIndex, 0, cIndex);
        // a is made the entry in every case, so the rebuilt chain has a valid entry point.
        GxLockedPipeSetEntryPoint(pipeline, &pipeline->nodes[aIndex]);
        EXPECT_EQ(GxLockedPipeUnlock(pipeline), pipeline) << k.what;
    }
}

TEST_F(PipeUnlockTest, ARequiredClusterDroppedUpstreamIsADependencyMismatch)
{
    TestNode &maker = Node("maker.gvl");
    TestNode &dropper = Node("dropper.gvl");
    TestNode &user = Node("user.gvl", 0);
    maker.Cluster(&positions, gxCLREQ_NONE, gxCLVALID_VALID);
    // dropper names no clusters, so its other validity applies to positions and drops it on output
    // 0, before user requires it.
    dropper.Other(0, gxCLVALID_DROPPED);
    user.Cluster(&positions, gxCLREQ_REQUIRED, gxCLVALID_PASSTHROUGH);
    GxPipeline *pipeline = Keep(MakePipeline({maker.Def(), dropper.Def(), user.Def()}, false));
    EXPECT_EQ(GxLockedPipeUnlock(pipeline), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GX_DEP_DEPENDENCIESMISMATCH);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "_PropagateDependenciesAndKillDeadPaths",
                            "E_GX_DEP_DEPENDENCIESMISMATCH : \n"
                            "*** dependencies cannot be satisfied.\n"
                            "*** gxCLREQ_REQUIRED on cluster positions, originating\n"
                            "*** with node user.gvl, not serviced by a gxCLVALID_VALID -\n"
                            "*** blocked at node dropper.gvl, output #0 (\"out0\")."));
    EXPECT_TRUE(pipeline->locked);
    // Sort data present again means the refused pipeline went back to its editable form.
    EXPECT_NE(pipeline->nodes[0].topSortData, nullptr) << "editable again";
    // Outputs still hold the indices from before the sort: maker's output 0 leads to dropper at
    // index 1.
    EXPECT_EQ(pipeline->nodes[0].outputs[0], 1u);
}

TEST_F(PipeUnlockTest, BadClustersOfInterestAreRefused)
{
    TestNode &nullCluster = Node("null.gvl", 0);
    nullCluster.Cluster(nullptr, gxCLREQ_NONE, gxCLVALID_PASSTHROUGH);
    TestNode &twice = Node("twice.gvl", 0);
    // The same definition is named twice as a cluster of interest in one node.
    twice.Cluster(&colours, gxCLREQ_NONE, gxCLVALID_PASSTHROUGH).Cluster(&colours, gxCLREQ_NONE, gxCLVALID_PASSTHROUGH);

    GxPipeline *first = Keep(MakePipeline({nullCluster.Def()}, false));
    EXPECT_EQ(GxLockedPipeUnlock(first), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GX_DEP_NULLCLUSTERDEF);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "_PropagateDependenciesAndKillDeadPaths",
                            "E_GX_DEP_NULLCLUSTERDEF : Node null.gvl specified with GxClusterDefinition "
                            "pointer NULL for cluster of interest 0\n"));
    GxPipeline *second = Keep(MakePipeline({twice.Def()}, false));
    EXPECT_EQ(GxLockedPipeUnlock(second), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GX_DEP_DUPLICATECLUSTERDEFS);
}

TEST_F(PipeUnlockTest, AnOptionalClusterIsExpectedWhileAnyPathMayBringIt)
{
    // source -> left / right -> sink; sink uses colours if present.
    TestNode &source = Node("source.gvl", 2);
    TestNode &left = Node("left.gvl");
    TestNode &right = Node("right.gvl");
    TestNode &sink = Node("sink.gvl", 0);
    sink.Cluster(&colours, gxCLREQ_IFPRESENT, gxCLVALID_PASSTHROUGH);
    // Other is set before each Def call, so each pass's pipeline sees that pass's validities;
    // right always drops colours, and only left changes.
    for (bool dropBoth : {false, true})
    {
        right.Other(0, gxCLVALID_DROPPED);
        left.Other(0, dropBoth ? gxCLVALID_DROPPED : gxCLVALID_PASSTHROUGH);
        GxPipeline *pipeline = Keep(MakePipeline({source.Def(), left.Def(), sink.Def()}, false));
        Add(pipeline, right);
        // source's output 1 goes to right, which was added at index 3, and right leads to sink at
        // index 2.
        Path(pipeline, 0, 1, 3);
        Path(pipeline, 3, 0, 2);
        ASSERT_EQ(GxLockedPipeUnlock(pipeline), pipeline);
        // After the sort: source, right, left, sink (depth first from the
        // last output), so look nodes up by name.
        GeUInt32 sinkIndex = 0;
        ASSERT_NE(GxPipelineFindNodeByName(pipeline, "sink.gvl", nullptr, &sinkIndex), nullptr);
        const GeUInt32 slot = SlotOf(pipeline, sinkIndex, 0);
        // When both branches drop colours, no path can bring it, so sink gets no slot and nothing
        // is asked of the caller; when left passes it through, the optional cluster keeps slot 0
        // and becomes the pipeline's one input requirement.
        if (dropBoth)
        {
            EXPECT_EQ(slot, gxNONODE);
            EXPECT_EQ(pipeline->inputRequirementCount, 0u);
        }
        else
        {
            EXPECT_EQ(slot, 0u);
            ASSERT_EQ(pipeline->inputRequirementCount, 1u) << "the entry passes it on from outside";
            EXPECT_EQ(pipeline->inputRequirements[0].clusterDef, &colours);
            EXPECT_EQ(pipeline->inputRequirements[0].requirement, (GeUInt32)gxCLREQ_IFPRESENT);
        }
    }
}

TEST_F(PipeUnlockTest, ClustersMeetingAtANodeGetTheirOwnSlotsAndAFlowKeepsItsSlot)
{
    TestNode &maker = Node("maker.gvl");
    TestNode &middle = Node("middle.gvl");
    TestNode &user = Node("user.gvl", 0);
    // maker makes both clusters, middle names only positions and passes colours through by
    // default, and user needs both.
    maker.Cluster(&positions, gxCLREQ_NONE, gxCLVALID_VALID).Cluster(&colours, gxCLREQ_NONE, gxCLVALID_VALID);
    middle.Cluster(&positions, gxCLREQ_REQUIRED, gxCLVALID_PASSTHROUGH);
    user.Cluster(&colours, gxCLREQ_REQUIRED, gxCLVALID_PASSTHROUGH)
        .Cluster(&positions, gxCLREQ_REQUIRED, gxCLVALID_PASSTHROUGH);
    GxPipeline *pipeline = Keep(MakePipeline({maker.Def(), middle.Def(), user.Def()}));
    // Two clusters meet at user, so two slots are needed.
    EXPECT_EQ(pipeline->numClusterSlots, 2u);
    const GeUInt32 positionSlot = SlotOf(pipeline, 0, 0);
    const GeUInt32 colourSlot = SlotOf(pipeline, 0, 1);
    EXPECT_NE(positionSlot, colourSlot);
    EXPECT_EQ(SlotOf(pipeline, 1, 0), positionSlot);
    // user lists colours first, so its index 1 is positions, yet it keeps the slot that maker gave
    // positions.
    EXPECT_EQ(SlotOf(pipeline, 2, 1), positionSlot);
    EXPECT_EQ(SlotOf(pipeline, 2, 0), colourSlot);
    // maker's reference in the positions slot carries the creation attributes from the positions
    // definition.
    EXPECT_EQ(pipeline->nodes[0].slotClusterRefs[positionSlot]->clusterDef, &positions);
    EXPECT_EQ(pipeline->nodes[0].slotClusterRefs[positionSlot]->creationAttributes, 0x1u);
    EXPECT_EQ(pipeline->nodes[0].slotContinueBits[0], 1u) << "both leave through output 0";
    EXPECT_EQ(pipeline->nodes[2].slotContinueBits[0], 0u) << "nothing leaves the last node";
    EXPECT_EQ(pipeline->inputRequirementCount, 0u) << "the entry makes both itself";
}

TEST_F(PipeUnlockTest, FailingNodeHooksRollTheUnlockBack)
{
    TestNode &a = Node("a.gvl").WithHooks();
    TestNode &b = Node("b.gvl", 0).WithHooks();
    struct Case
    {
        bool failNodeInit, failConfig;
        int defInits, nodeInits, nodeTerms;
    };
    // A failing nodeInit on the first node stops after one defInit and one nodeInit and terms no
    // node; a failing config comes after both nodes' inits, so both are termed.
    for (const Case &c : {Case{true, false, 1, 1, 0}, Case{false, true, 2, 2, 2}})
    {
        Hooks() = HookCounts();
        Hooks().failNodeInit = c.failNodeInit;
        Hooks().failConfig = c.failConfig;
        // Not kept by the fixture; each pass destroys its own pipeline.
        GxPipeline *pipeline = MakePipeline({a.Def(), b.Def()}, false);
        EXPECT_EQ(GxLockedPipeUnlock(pipeline), nullptr);
        EXPECT_TRUE(pipeline->locked);
        EXPECT_EQ(Hooks().defInit, c.defInits);
        EXPECT_EQ(Hooks().nodeInit, c.nodeInits);
        EXPECT_EQ(Hooks().nodeTerm, c.nodeTerms);
        EXPECT_EQ(Hooks().defTerm, c.defInits) << "every definition's use ends";
        // A rolled-back unlock no longer counts either definition as used.
        EXPECT_EQ(a.Def()->InputPipesCnt, 0);
        EXPECT_EQ(b.Def()->InputPipesCnt, 0);
        // Counts and failure flags are cleared so the second unlock runs with hooks that succeed.
        Hooks() = HookCounts();
        EXPECT_EQ(GxLockedPipeUnlock(pipeline), pipeline) << "editable and whole after the failure";
        _gxPipelineDestroy(pipeline);
    }
}

TEST_F(PipeUnlockTest, PrivateDataIsZeroedAlignedAndGuarded)
{
    TestNode &a = Node("a.gvl").PrivateData(5);
    TestNode &b = Node("b.gvl", 0).PrivateData(24);
    GxPipeline *pipeline = Keep(MakePipeline({a.Def(), b.Def()}));
    for (GeUInt32 n = 0; n < 2; n++)
    {
        const GeUInt8 *data = (const GeUInt8 *)pipeline->nodes[n].privateData;
        ASSERT_NE(data, nullptr);
        // Even a's 5-byte area starts on a pointer-size boundary.
        EXPECT_EQ((GeUIntPtr)data % sizeof(void *), 0u);
        // Only the first byte is checked for the zero fill.
        EXPECT_EQ(data[0], 0);
    }
    memset(pipeline->nodes[0].privateData, 0xAB, 12); // past its 5 bytes and their padding
    // The write runs past a's area into the space after it, so the check reports an assertion.
    _gePipelineCheckForTramplingOfNodePrivateSpace(pipeline);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_gePipelineCheckForTramplingOfNodePrivateSpace",
                            "!tramplingOfNodePrivateSpace"));
}

TEST_F(PipeUnlockTest, LockUnlockCloneAndDestroyInAnyOrder)
{
    TestNode &a = Node("a.gvl").PrivateData(12).WithHooks();
    TestNode &b = Node("b.gvl", 0).Cluster(&colours, gxCLREQ_IFPRESENT, gxCLVALID_PASSTHROUGH);
    GxPipeline *original = MakePipeline({a.Def(), b.Def()});
    GxPipeline *pipes[3] = {original, GxPipelineClone(original), nullptr};
    ASSERT_NE(pipes[1], nullptr);
    ASSERT_EQ(GxPipelineLock(pipes[1]), pipes[1]);
    // The clone gets an extra cluster request on its first node before unlocking, so pipes[2] is
    // cloned from a pipeline that differs from the original.
    ASSERT_EQ(GxPipelineNodeRequestCluster(pipes[1], &pipes[1]->nodes[0], &positions), pipes[1]);
    ASSERT_EQ(GxLockedPipeUnlock(pipes[1]), pipes[1]);
    pipes[2] = GxPipelineClone(pipes[1]);
    ASSERT_NE(pipes[2], nullptr);
    // The original is locked while the first clone is destroyed, then unlocked and destroyed,
    // leaving only the second clone to execute.
    ASSERT_EQ(GxPipelineLock(original), original);
    _gxPipelineDestroy(pipes[1]);
    ASSERT_EQ(GxLockedPipeUnlock(original), original);
    _gxPipelineDestroy(original);
    EXPECT_EQ(GxPipelineExecute(pipes[2], nullptr, TRUE), pipes[2]);
    _gxPipelineDestroy(pipes[2]);
    // Balanced counts after every pipeline is destroyed show that each init had its matching term
    // along the mixed order.
    EXPECT_EQ(a.Def()->InputPipesCnt, 0);
    EXPECT_EQ(Hooks().defInit, Hooks().defTerm);
    EXPECT_EQ(Hooks().nodeInit, Hooks().nodeTerm);
}

TEST_F(PipeUnlockTest, TheRadixSortOrdersRecordsByTheirKey)
{
    struct Record
    {
        GeUInt32 payload;
        GeUInt32 key;
    };
    // A fixed seed makes every run sort the same keys.
    std::mt19937 random(7);
    for (GeUInt32 count : {0u, 1u, 2u, 5u, 6u, 7u, 40u, 333u})
    {
        for (GeUInt32 keyRange : {1u, 3u, 0xFFFFFFFFu})
        {
            std::vector<Record> records(count);
            for (GeUInt32 i = 0; i < count; i++)
                records[i] = {i, keyRange == 1 ? 9u : (GeUInt32)(random() % keyRange)};
            std::vector<Record> sorted = records;
            // Both sorts take the same arguments, so their outputs are checked against the same
            // ascending order.
            _gx_gxRadixExchangeSort(sorted.data(), count, sizeof(Record), offsetof(Record, key), 0,
                                    0xFFFFFFFFu);
            std::vector<Record> selected = records;
            _gxSelectionSort(selected.data(), count, sizeof(Record), offsetof(Record, key), 0, 0xFFFFFFFFu);
            for (GeUInt32 i = 1; i < count; i++)
            {
                // Only the order of keys is checked, not the order of records with equal keys.
                ASSERT_LE(sorted[i - 1].key, sorted[i].key) << count << " records";
                ASSERT_LE(selected[i - 1].key, selected[i].key) << count << " records";
            }
            // A permutation of the input.
            auto byPayload = [](const Record &x, const Record &y) { return x.payload < y.payload; };
            // payload is the original index, so sorting back by it must give the input keys again,
            // which shows that no record was lost or duplicated.
            std::sort(sorted.begin(), sorted.end(), byPayload);
            for (GeUInt32 i = 0; i < count; i++)
                ASSERT_EQ(sorted[i].key, records[i].key);
        }
    }
    // Refused arguments leave the records alone.
    Record two[2] = {{0, 5}, {1, 1}};
    // With a key offset of 6, and with 10 and 10 as the last two arguments, both calls are
    // refused.
    _gx_gxRadixExchangeSort(two, 2, sizeof(Record), 6, 0, 10);
    _gx_gxRadixExchangeSort(two, 2, sizeof(Record), 4, 10, 10);
    // Key 5 still comes first, so neither call moved a record; a sort would have put key 1 first.
    EXPECT_EQ(two[0].key, 5u);
}

} // namespace
