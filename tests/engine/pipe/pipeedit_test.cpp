// Pipeline definition and editing: creation, fragments and their limits,
// paths, deleting and replacing nodes, clusters a node asks for, lookups,
// locking, cloning and debug nodes.
#include <gtest/gtest.h>

#include <cstring>

#include "pipetest.h"

namespace {

class PipeEditTest : public PipeTest
{
};

// Shared cluster definitions. Tests check for them by address, so each must stay one object for
// the whole program.
GxClusterDefinition colours = {"colours", 4, 0x11};
GxClusterDefinition normals = {"normals", 12, 0x22};

TEST_F(PipeEditTest, ANewPipelineIsEmptyAndUnlocked)
{
    GxPipeline *pipeline = Keep(GxPipelineCreate());
    ASSERT_NE(pipeline, nullptr);
    // Comparing the whole struct byte for byte with a zeroed one requires every field to be zero,
    // including the node count and the lock flag.
    GxPipeline zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(memcmp(pipeline, &zero, sizeof(zero)), 0);
}

TEST_F(PipeEditTest, PipelinesCannotBeMadeBeforeTheEngineStarts)
{
    // With the engine stopped, creation must return null and report the error message.
    ASSERT_TRUE(GeEngineStop());
    EXPECT_EQ(GxPipelineCreate(), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GxPipelineCreate",
                            "You cannot create pipelines until after Gelvane Graphics has been "
                            "started with GeEngineStart"));
}

TEST_F(PipeEditTest, AFragmentWithoutNodesIsRefused)
{
    GxPipeline *pipeline = LockedEmpty();
    // 7 is a sentinel: a refused fragment must leave the first-node output unchanged. The list
    // holds only the terminator none.
    GeUInt32 first = 7;
    EXPECT_EQ(GxLockedPipeAddFragment(pipeline, &first, none), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GxLockedPipeAddFragment", "No nodes specified to add!"));
    EXPECT_EQ(first, 7u);
}

TEST_F(PipeEditTest, EditingAnUnlockedPipelineIsRefused)
{
    TestNode &a = Node("a.gvl");
    // This pipeline is not locked, so any edit must be refused with E_GX_UNLOCKEDPIPE.
    GxPipeline *pipeline = Keep(GxPipelineCreate());
    EXPECT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, a.Def(), none), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GX_UNLOCKEDPIPE);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "GxLockedPipeAddFragment",
                            "E_GX_UNLOCKEDPIPE : Illegal operation on an unlocked pipeline"));
}

TEST_F(PipeEditTest, AFragmentChainsItsNodesThroughOutputZero)
{
    TestNode &a = Node("a.gvl");
    // The number after the name is the count of outputs: b has two and c has none.
    TestNode &b = Node("b.gvl", 2);
    TestNode &c = Node("c.gvl", 0);
    GxPipeline *pipeline = LockedEmpty();
    // 99 is overwritten with the index of the fragment's first new node, which is 0 in an empty
    // pipeline.
    GeUInt32 first = 99;
    ASSERT_EQ(GxLockedPipeAddFragment(pipeline, &first, a.Def(), b.Def(), c.Def(), none), pipeline);
    EXPECT_EQ(first, 0u);
    ASSERT_EQ(pipeline->numNodes, 3u);
    // Each node's output 0 links to the next node's index. b's second output is left as gxNONODE,
    // and c has no outputs, so the chain ends there.
    EXPECT_EQ(pipeline->nodes[0].outputs[0], 1u);
    EXPECT_EQ(pipeline->nodes[1].outputs[0], 2u);
    EXPECT_EQ(pipeline->nodes[1].outputs[1], gxNONODE);
    EXPECT_EQ(pipeline->nodes[2].numOutputs, 0u);
}

TEST_F(PipeEditTest, ANodeWithoutOutputsCannotLeadOnInAFragment)
{
    TestNode &a = Node("a.gvl");
    TestNode &end = Node("end.gvl", 0);
    TestNode &c = Node("c.gvl");
    GxPipeline *pipeline = LockedEmpty();
    ASSERT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, a.Def(), none), pipeline);
    // end has no output through which to reach c, so the whole two-node fragment is rolled back
    // while the earlier node stays.
    EXPECT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, end.Def(), c.Def(), none), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GxLockedPipeAddFragment",
                            "Failed to create and link all nodes in new fragment"));
    EXPECT_EQ(pipeline->numNodes, 1u) << "the new nodes are gone, the old one stays";
}

TEST_F(PipeEditTest, SixtyFourNodesFitAndOneMoreIsRefusedBeforeAnyIsMade)
{
    TestNode &node = Node("n.gvl");
    GxPipeline *pipeline = LockedEmpty();
    // Sixty-three one-node fragments leave room for one more node only.
    for (int i = 0; i < 63; i++)
        ASSERT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, node.Def(), none), pipeline);
    // Two more nodes would make 65, so the fragment is refused before any node is created and the
    // count stays at 63. A single node then fits exactly, reaching 64.
    EXPECT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, node.Def(), node.Def(), none), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GX_PIPELINETOOMANYNODES);
    EXPECT_EQ(pipeline->numNodes, 63u);
    EXPECT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, node.Def(), none), pipeline);
    EXPECT_EQ(pipeline->numNodes, 64u);
}

TEST_F(PipeEditTest, DefinitionsBeyondThirtyTwoOutputsOrClustersAreRefused)
{
    // There are 33 definitions so that index 32 exists for the over-limit case. Each Case pairs an
    // output count and a cluster count with whether they must be accepted.
    std::vector<GxClusterDefinition> clusters(33, GxClusterDefinition{"c", 4, 0});
    struct Case
    {
        GeUInt32 outputs, clusters;
        bool accepted;
        GeInt32 code;
    };
    // The limits include 32: 32 outputs or 32 clusters are accepted, and 33 of either is refused
    // with its own error code.
    for (const Case &c : {Case{32, 0, true, 0}, Case{33, 0, false, E_GX_NODETOOMANYOUTPUTS},
                          Case{1, 32, true, 0}, Case{1, 33, false, E_GX_NODETOOMANYCLUSTERSOFINTEREST}})
    {
        TestNode &node = Node("n.gvl", c.outputs);
        for (GeUInt32 i = 0; i < c.clusters; i++)
            node.Cluster(&clusters[i], gxCLREQ_NONE, gxCLVALID_PASSTHROUGH);
        GxPipeline *pipeline = LockedEmpty();
        // Any error left from earlier is taken here, so the check after the add sees only the
        // result of this call.
        TakeError();
        EXPECT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, node.Def(), none) != nullptr, c.accepted)
            << c.outputs << " outputs, " << c.clusters << " clusters";
        EXPECT_EQ(TakeError().errorCode, c.accepted ? E_GE_NOERROR : c.code);
    }
}

TEST_F(PipeEditTest, DeletingAMiddleNodeCutsItsPathsAndMovesTheRestDown)
{
    TestNode &a = Node("a.gvl");
    TestNode &b = Node("b.gvl");
    TestNode &c = Node("c.gvl", 2);
    GxPipeline *pipeline = LockedEmpty();
    ASSERT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, a.Def(), b.Def(), c.Def(), none), pipeline);
    // This adds a loop from c's second output back to node 0.
    ASSERT_EQ(GxLockedPipeAddPath(pipeline, &pipeline->nodes[2].outputs[1], &pipeline->nodes[0]), pipeline);
    // Deleting b at index 1 sets a's link to it to gxNONODE and moves c down from 2 to 1. c's path
    // back to index 0 keeps its value because a did not move.
    ASSERT_EQ(GxLockedPipeDeleteNode(pipeline, &pipeline->nodes[1]), pipeline);
    ASSERT_EQ(pipeline->numNodes, 2u);
    EXPECT_EQ(pipeline->nodes[0].outputs[0], gxNONODE);
    EXPECT_STREQ(pipeline->nodes[1].nodeDef->name, "c.gvl");
    EXPECT_EQ(pipeline->nodes[1].numOutputs, 2u);
    EXPECT_EQ(pipeline->nodes[1].outputs[1], 0u) << "its own outputs are intact";
}

TEST_F(PipeEditTest, ReplacingANodeKeepsThePathsIntoItAndItsFirstOutputs)
{
    TestNode &a = Node("a.gvl");
    TestNode &b = Node("b.gvl", 2);
    TestNode &c = Node("c.gvl");
    TestNode &wide = Node("wide.gvl", 3);
    GxPipeline *pipeline = LockedEmpty();
    ASSERT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, a.Def(), b.Def(), c.Def(), none), pipeline);
    // The new node is appended and the old one removed, so c moves from index 2 to 1 and wide ends
    // at index 2. a's path into the replaced node now holds 2.
    ASSERT_EQ(GxLockedPipeReplaceNode(pipeline, &pipeline->nodes[1], wide.Def()), pipeline);
    ASSERT_EQ(pipeline->numNodes, 3u);
    EXPECT_STREQ(pipeline->nodes[2].nodeDef->name, "wide.gvl") << "at the end of the array";
    EXPECT_EQ(pipeline->nodes[0].outputs[0], 2u);
    // wide inherits b's outputs position by position: output 0 still reaches c at its new index 1,
    // b's unused output 1 stays gxNONODE, and wide's third output, which b did not have, starts as
    // gxNONODE.
    EXPECT_EQ(pipeline->nodes[2].outputs[0], 1u) << "to c, which moved down";
    EXPECT_EQ(pipeline->nodes[2].outputs[1], gxNONODE);
    EXPECT_EQ(pipeline->nodes[2].outputs[2], gxNONODE);
}

TEST_F(PipeEditTest, PathsNeedALiveTargetAndAFreeOutput)
{
    TestNode &a = Node("a.gvl", 2);
    TestNode &b = Node("b.gvl");
    GxPipeline *pipeline = LockedEmpty();
    ASSERT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, a.Def(), b.Def(), none), pipeline);
    GxPipelineNode *first = &pipeline->nodes[0];
    GxPipelineNode *second = &pipeline->nodes[1];
    // a's output 0 already leads to b from the fragment, so a second path on it is refused.
    EXPECT_EQ(GxLockedPipeAddPath(pipeline, &first->outputs[0], second), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GxLockedPipeAddPath",
                            "Path already in use, use GxLockedPipeDeletePath()"));
    // Index 5 is past numNodes, which is 2, so the target counts as deleted.
    EXPECT_EQ(GxLockedPipeAddPath(pipeline, &first->outputs[1], &pipeline->nodes[5]), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GxLockedPipeAddPath", "Node has been deleted from pipeline"));
    // A path is deleted only when the given node is the output's actual target.
    EXPECT_EQ(GxLockedPipeDeletePath(pipeline, &first->outputs[0], first), nullptr) << "not its target";
    EXPECT_EQ(GxLockedPipeDeletePath(pipeline, &first->outputs[0], second), pipeline);
    EXPECT_EQ(first->outputs[0], gxNONODE);
    // The output named out1 is found; index 2 is past a's two outputs and gives null.
    EXPECT_EQ(GxPipelineNodeFindOutputByName(first, "out1"), &first->outputs[1]);
    EXPECT_EQ(GxPipelineNodeFindOutputByIndex(first, 2), nullptr);
}

TEST_F(PipeEditTest, RequestingAClusterGivesTheNodeAHeapCopyOfItsDefinition)
{
    TestNode &a = Node("a.gvl", 2);
    // Output 1 is given gxCLVALID_DROPPED as its validity for clusters the node does not list, and
    // the test relies on this below.
    a.Cluster(&colours, gxCLREQ_REQUIRED, gxCLVALID_VALID).Other(1, gxCLVALID_DROPPED);
    GxNodeDefinition *original = a.Def();
    GxPipeline *pipeline = LockedEmpty();
    ASSERT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, original, none), pipeline);
    GxPipelineNode *node = &pipeline->nodes[0];

    // Asking for a cluster the node already has returns null and leaves its definition as it is.
    EXPECT_EQ(GxPipelineNodeRequestCluster(pipeline, node, &colours), nullptr);
    EXPECT_EQ(node->nodeDef, original) << "a cluster it already has changes nothing";

    // Adding normals swaps in a copy of the definition made on the heap, with normals appended as
    // cluster 1 and the requirement gxCLREQ_IFPRESENT.
    ASSERT_EQ(GxPipelineNodeRequestCluster(pipeline, node, &normals), pipeline);
    const GxNodeDefinition *copy = node->nodeDef;
    ASSERT_NE(copy, original);
    EXPECT_TRUE(copy->isHeapCopy);
    EXPECT_STREQ(copy->name, "a.gvl");
    ASSERT_EQ(copy->io.numClustersOfInterest, 2u);
    EXPECT_EQ(copy->io.clustersOfInterest[1].clusterDef, &normals);
    EXPECT_EQ(copy->io.inputRequirements[0], (GeUInt32)gxCLREQ_REQUIRED);
    EXPECT_EQ(copy->io.inputRequirements[1], (GeUInt32)gxCLREQ_IFPRESENT);
    // Output 0 gets passthrough validity for the new cluster and output 1 gets dropped; each
    // follows its own validity for clusters not listed.
    EXPECT_EQ(copy->io.outputs[0].clusterValidity[1], (GeUInt32)gxCLVALID_PASSTHROUGH);
    EXPECT_EQ(copy->io.outputs[1].clusterValidity[1], (GeUInt32)gxCLVALID_DROPPED)
        << "the new cluster follows each output's other validity";
    EXPECT_STREQ(copy->io.outputs[1].name, "out1");
    EXPECT_EQ(original->io.numClustersOfInterest, 1u) << "the static definition is untouched";

    // Replacing a cluster overwrites its slot in place, so colours now fills slots 0 and 1. A
    // further clone for colours then fails on the assertion that the cluster is not already
    // present.
    ASSERT_EQ(GxPipelineNodeReplaceCluster(pipeline, node, &normals, &colours), pipeline);
    EXPECT_EQ(node->nodeDef->io.clustersOfInterest[1].clusterDef, &colours);
    EXPECT_EQ(GxPipelineNodeCloneDefinition(node, &colours), nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GxPipelineNodeCloneDefinition", "!clusteralreadypresent"));
}

TEST_F(PipeEditTest, FindingByNameSkipsTheStartNode)
{
    TestNode &a = Node("same.gvl");
    TestNode &b = Node("other.gvl");
    TestNode &c = Node("same.gvl");
    GxPipeline *pipeline = LockedEmpty();
    ASSERT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, a.Def(), b.Def(), c.Def(), none), pipeline);
    GeUInt32 index = 0;
    // Passing no start node searches from index 0 and writes the index of the match.
    EXPECT_EQ(GxPipelineFindNodeByName(pipeline, "same.gvl", nullptr, &index), &pipeline->nodes[0]);
    EXPECT_EQ(index, 0u);
    // The start node itself is skipped, so the search goes on to the next node with the same name,
    // at index 2.
    EXPECT_EQ(GxPipelineFindNodeByName(pipeline, "same.gvl", &pipeline->nodes[0], &index), &pipeline->nodes[2]);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(GxPipelineFindNodeByName(pipeline, "missing.gvl", nullptr, &index), nullptr);
    // A failed search writes gxNONODE to the index. Index 3 equals numNodes and so gives null.
    EXPECT_EQ(index, gxNONODE);
    EXPECT_EQ(GxPipelineFindNodeByIndex(pipeline, 3), nullptr);
}

TEST_F(PipeEditTest, LockingALockedPipelineCallsNoHooks)
{
    TestNode &a = Node("a.gvl", 0);
    a.WithHooks();
    GxPipeline *pipeline = Keep(MakePipeline({a.Def()}));
    ASSERT_EQ(GxPipelineLock(pipeline), pipeline);
    EXPECT_EQ(Hooks().nodeTerm, 1);
    EXPECT_EQ(Hooks().defTerm, 1);
    // Whatever the first lock adds to the hook counts, a second lock on the pipeline, which is now
    // locked, adds nothing.
    ASSERT_EQ(GxPipelineLock(pipeline), pipeline);
    EXPECT_EQ(Hooks().nodeTerm, 1);
    EXPECT_EQ(Hooks().defTerm, 1);
}

TEST_F(PipeEditTest, DestroyingALockedPipelineFreesEveryInitBlockOnce)
{
    TestNode &a = Node("a.gvl");
    TestNode &b = Node("b.gvl");
    TestNode &c = Node("c.gvl", 0);
    GxPipeline *pipeline = LockedEmpty();
    ASSERT_EQ(GxLockedPipeAddFragment(pipeline, nullptr, a.Def(), b.Def(), c.Def(), none), pipeline);
    for (GeUInt32 n = 0; n < 3; n++)
        ASSERT_NE(GxPipelineNodeCreateInitData(&pipeline->nodes[n], 16 + n), nullptr);
    // The fixture's list is cleared so the pipeline is destroyed only by the explicit call below.
    made.clear();
    _gxPipelineDestroy(pipeline); // ASan reports a leak or a double free
}

TEST_F(PipeEditTest, AClonedPipelineOwnsItsCopiesOfDefinitionsAndInitData)
{
    TestNode &a = Node("a.gvl");
    TestNode &b = Node("b.gvl", 0);
    a.Cluster(&colours, gxCLREQ_NONE, gxCLVALID_VALID);
    b.Cluster(&colours, gxCLREQ_REQUIRED, gxCLVALID_PASSTHROUGH);
    // Node 1 is given a heap copy of its definition and node 0 is given init data, so the clone
    // has owned memory of both kinds to copy. The source is unlocked before cloning.
    GxPipeline *source = Keep(MakePipeline({a.Def(), b.Def()}, false));
    ASSERT_EQ(GxPipelineNodeRequestCluster(source, &source->nodes[1], &normals), source);
    memcpy(GxPipelineNodeCreateInitData(&source->nodes[0], 4), "init", 4);
    source->pluginId = 2;
    source->pluginExtraData = 77;
    ASSERT_EQ(GxLockedPipeUnlock(source), source);

    GxPipeline *clone = GxPipelineClone(source);
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->locked);
    EXPECT_EQ(clone->pluginId, 2u);
    EXPECT_EQ(clone->pluginExtraData, 77u);
    ASSERT_EQ(clone->numNodes, 2u);
    // The clone holds its own copy of the heap definition, with both clusters, and its own init
    // block with the same four bytes. Its paths keep the same indices.
    EXPECT_NE(clone->nodes[1].nodeDef, source->nodes[1].nodeDef);
    EXPECT_EQ(clone->nodes[1].nodeDef->io.numClustersOfInterest, 2u);
    EXPECT_NE(clone->nodes[0].initData, source->nodes[0].initData);
    EXPECT_EQ(memcmp(clone->nodes[0].initData, "init", 4), 0);
    EXPECT_EQ(clone->nodes[0].outputs[0], 1u);

    // Either may go first; the other keeps working.
    _gxPipelineDestroy(source);
    made.clear();
    EXPECT_EQ(GxPipelineExecute(clone, nullptr, TRUE), clone);
    EXPECT_EQ(GxPipelineLock(clone), clone);
    EXPECT_EQ(GxLockedPipeUnlock(clone), clone);
    _gxPipelineDestroy(clone);
}

TEST_F(PipeEditTest, ADebugNodeGoesBetweenTwoNodesAndSeesTheirClusters)
{
    TestNode &a = Node("a.gvl");
    TestNode &b = Node("b.gvl", 0);
    TestNode &debug = Node("debug.gvl");
    a.Cluster(&colours, gxCLREQ_NONE, gxCLVALID_VALID);
    b.Cluster(&colours, gxCLREQ_REQUIRED, gxCLVALID_PASSTHROUGH);
    GxPipeline *pipeline = Keep(MakePipeline({a.Def(), b.Def()}));
    // The debug node takes index 1 and b moves to 2. a now leads to the debug node, and the debug
    // node leads to b.
    ASSERT_EQ(GxPipelineInsertDebugNode(pipeline, &pipeline->nodes[0], &pipeline->nodes[1], debug.Def()), pipeline);
    ASSERT_EQ(pipeline->numNodes, 3u);
    EXPECT_STREQ(pipeline->nodes[1].nodeDef->name, "debug.gvl");
    EXPECT_EQ(pipeline->nodes[0].outputs[0], 1u);
    EXPECT_EQ(pipeline->nodes[1].outputs[0], 2u);
    // The debug node's definition is given the one cluster that flows on that path, colours.
    ASSERT_EQ(pipeline->nodes[1].nodeDef->io.numClustersOfInterest, 1u);
    EXPECT_EQ(pipeline->nodes[1].nodeDef->io.clustersOfInterest[0].clusterDef, &colours);

    // With no before node and the start node as the after node, the debug node becomes the new
    // entry at index 0, making four nodes.
    ASSERT_EQ(GxPipelineInsertDebugNode(pipeline, nullptr, &pipeline->nodes[0], debug.Def()), pipeline);
    EXPECT_EQ(pipeline->numNodes, 4u);
    EXPECT_STREQ(pipeline->nodes[0].nodeDef->name, "debug.gvl") << "the new entry";
}

TEST_F(PipeEditTest, DebugInsertChecksItsArgumentsInOrder)
{
    TestNode &a = Node("a.gvl");
    TestNode &b = Node("b.gvl");
    TestNode &c = Node("c.gvl", 0);
    TestNode &debug = Node("debug.gvl");
    GxPipeline *pipeline = Keep(MakePipeline({a.Def(), b.Def(), c.Def()}));
    GxPipeline *other = Keep(MakePipeline({a.Def()}));
    GxPipelineNode *n0 = &pipeline->nodes[0], *n1 = &pipeline->nodes[1], *n2 = &pipeline->nodes[2];
    struct Case
    {
        GxPipeline *pipe;
        GxPipelineNode *before, *after;
        GxNodeDefinition *def;
        const char *message;
    };
    // The cases follow the order in which the arguments are checked, and each one breaks one rule.
    // For example, n0 with n2 fails because n0's only path leads to n1.
    const Case cases[] = {
        {nullptr, n0, n1, debug.Def(), "pipeline pointer NULL"},
        {pipeline, n0, n1, nullptr, "debug node definition pointer NULL"},
        {pipeline, nullptr, nullptr, debug.Def(), "both before and after node pointers NULL"},
        {pipeline, nullptr, n1, debug.Def(), "before node NULL, but after node not the start of the pipeline"},
        {pipeline, &other->nodes[0], n1, debug.Def(), "before node not a member of specified pipeline!"},
        {pipeline, n0, nullptr, debug.Def(), "after node NULL, but before node not a terminal node"},
        {pipeline, n0, &other->nodes[0], debug.Def(), "after node not a member of specified pipeline!"},
        {pipeline, n0, n2, debug.Def(), "after node not an output of before node"},
    };
    for (const Case &c : cases)
    {
        // Reports are cleared for each case so that Has sees only the message from that call.
        reports.Clear();
        EXPECT_EQ(GxPipelineInsertDebugNode(c.pipe, c.before, c.after, c.def), nullptr) << c.message;
        EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "Debug node insert", c.message)) << c.message;
    }
    // No failed insert may add a node or lock the pipeline.
    EXPECT_EQ(pipeline->numNodes, 3u);
    EXPECT_FALSE(pipeline->locked);
}

} // namespace
