// Executing pipelines: results, the global heap's reset, the packet passed
// between nodes and pipelines, and clusters (owned, external, copy on write,
// resized, freed where they stop flowing). The engine's own nodes use no
// clusters, so these nodes make their own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "pipe/p2/gxpipeimpl.h"
#include "pipetest.h"

namespace {

// What each node body does, by node name.
std::map<std::string, std::function<BOOL(GxPipelineNode *, const GxNodeBodyParams *)>> script;

// The call is first handed to RecordingBody, which the tests use to read the order of bodies run.
// A node with no entry in the script succeeds.
BOOL ScriptedBody(GxPipelineNode *self, const GxNodeBodyParams *params)
{
    RecordingBody(self, params);
    auto found = script.find(self->nodeDef->name);
    return found == script.end() ? TRUE : found->second(self, params);
}

// The cluster definitions used in this file. The tests below place numbers at cluster index 0.
GxClusterDefinition numbers = {"numbers", 4, 0x5};
GxClusterDefinition extras = {"extras", 4, 0x6};

class PipeExecTest : public PipeTest
{
protected:
    void SetUp() override
    {
        PipeTest::SetUp();
        // The script is global, so it is cleared for each test to stop lambdas from one test
        // running in the next.
        script.clear();
    }
    TestNode &ScriptedNode(const std::string &name, GeUInt32 outputs = 1)
    {
        nodes.emplace_back(name, outputs, ScriptedBody);
        return nodes.back();
    }
    // maker (makes numbers, 1..4) -> user (reads them).
    GxPipeline *MakerAndUser(GeUInt32 makerOutputs = 1)
    {
        TestNode &maker = ScriptedNode("maker.gvl", makerOutputs);
        maker.Cluster(&numbers, gxCLREQ_NONE, gxCLVALID_VALID);
        TestNode &user = ScriptedNode("user.gvl", 0);
        // user requires numbers and passes it through. maker's output marks numbers as valid, so
        // the cluster reaches user.
        user.Cluster(&numbers, gxCLREQ_REQUIRED, gxCLVALID_PASSTHROUGH);
        script["maker.gvl"] = [](GxPipelineNode *self, const GxNodeBodyParams *) {
            GxPacket *packet = GxPacketCreate(self);
            GxCluster *cluster = GxClusterLockWrite(packet, 0);
            // Room is made for four entries of 4 bytes each. The count is set to 4 by hand after
            // the values 1 to 4 are written.
            EXPECT_NE(GxClusterInitializeData(cluster, 4, sizeof(GeUInt32)), nullptr);
            for (GeUInt32 i = 0; i < 4; i++)
                ((GeUInt32 *)cluster->data)[i] = i + 1;
            cluster->count = 4;
            GxPacketDispatch(packet, 0, self);
            return TRUE;
        };
        return Keep(MakePipeline({maker.Def(), user.Def()}));
    }
};

TEST_F(PipeExecTest, ASucceedingBodyReturnsThePipelineAndLeavesNothingBehind)
{
    TestNode &only = Node("only.gvl", 0);
    GxPipeline *pipeline = Keep(MakePipeline({only.Def()}));
    // On success the pipeline itself is returned, and the embedded packet and the global execution
    // context are both left empty.
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline);
    EXPECT_EQ(pipeline->embeddedPacketState, gxPKST_NONE);
    EXPECT_EQ(_gxExecCtxGlobal.pipeline, nullptr);
    EXPECT_EQ(_gxExecCtxGlobal.params.data, nullptr);

    Hooks().failBody = true;
    // A failing body makes the execution return null; the next run must succeed again, so no state
    // from the failure remains.
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), nullptr);
    Hooks().failBody = false;
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline) << "the next run starts cleanly";
}

TEST_F(PipeExecTest, BodiesReceiveTheDataAndTheGlobalHeap)
{
    TestNode &only = ScriptedNode("only.gvl", 0);
    int data = 5;
    script["only.gvl"] = [&data](GxPipelineNode *, const GxNodeBodyParams *params) {
        EXPECT_EQ(params->data, &data);
        EXPECT_EQ(params->heap, GxHeapGetGlobalHeap());
        return TRUE;
    };
    GxPipeline *pipeline = Keep(MakePipeline({only.Def()}));
    // The data pointer is passed unchanged to the body as params->data.
    EXPECT_EQ(GxPipelineExecute(pipeline, &data, FALSE), pipeline);
}

TEST_F(PipeExecTest, TheGlobalHeapIsResetOnlyWhenAskedAndDirty)
{
    TestNode &only = Node("only.gvl", 0);
    GxPipeline *pipeline = Keep(MakePipeline({only.Def()}));
    GxHeap *heap = GxHeapGetGlobalHeap();
    // A 100-byte allocation makes the global heap dirty.
    ASSERT_NE(GxHeapAlloc(heap, 100), nullptr);
    const GeUInt32 freeBefore = heap->freeTable[0].size;
    // With reset FALSE the heap stays dirty and its free block keeps its size.
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, FALSE), pipeline);
    EXPECT_TRUE(heap->dirty);
    EXPECT_EQ(heap->freeTable[0].size, freeBefore) << "the allocation is kept";
    // With reset TRUE the dirty heap is reset and its first free block returns to the size checked
    // below.
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline);
    EXPECT_FALSE(heap->dirty);
    EXPECT_EQ(heap->freeTable[0].size, 4096u - 96);
    reports.Clear();
    // The heap is now clean, so nothing is reset and no report appears.
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline);
    EXPECT_TRUE(reports.All().empty()) << "a clean heap is not reset (which would assert)";
}

TEST_F(PipeExecTest, APacketCarriesItsClustersFromNodeToNode)
{
    GxPipeline *pipeline = MakerAndUser();
    std::vector<GeUInt32> seen;
    script["user.gvl"] = [&seen](GxPipelineNode *self, const GxNodeBodyParams *) {
        GxPacket *packet = GxPacketFetch(self);
        EXPECT_NE(packet, nullptr);
        GxCluster *cluster = GxClusterLockRead(packet, 0);
        EXPECT_NE(cluster, nullptr);
        if (cluster)
            seen.assign((GeUInt32 *)cluster->data, (GeUInt32 *)cluster->data + cluster->count);
        EXPECT_EQ(cluster->pipelineCluster->clusterDef, &numbers);
        // The cluster's attributes are the value given in the numbers definition, and the write
        // lock in maker set gxCLFLAGS_WRITTEN.
        EXPECT_EQ(cluster->attributes, 0x5u);
        EXPECT_TRUE(cluster->flags & gxCLFLAGS_WRITTEN);
        return TRUE;
    };
    ASSERT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline);
    EXPECT_EQ(seen, std::vector<GeUInt32>({1, 2, 3, 4}));
    EXPECT_EQ(Hooks().bodies, std::vector<std::string>({"maker.gvl", "user.gvl"}));
    // After the last dispatch the packet is destroyed: the state is gxPKST_UNUSED and cluster 0
    // has no data and no pipeline cluster. A second run then has to make the packet again.
    EXPECT_EQ(pipeline->embeddedPacketState, gxPKST_UNUSED) << "destroyed by the dispatch that reached it";
    GxCluster *cluster = &GxPacketClusters(pipeline->embeddedPacket)[0];
    EXPECT_EQ(cluster->data, nullptr);
    EXPECT_EQ(cluster->pipelineCluster, nullptr);
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline) << "and made again next time";
}

TEST_F(PipeExecTest, DispatchingThroughAnUnconnectedOutputRunsNothing)
{
    // maker gets two outputs; only output 0 is linked to user, so output 1 leads nowhere.
    GxPipeline *pipeline = MakerAndUser(2);
    script["maker.gvl"] = [](GxPipelineNode *self, const GxNodeBodyParams *) {
        GxPacket *packet = GxPacketCreate(self);
        GxClusterInitializeData(GxClusterLockWrite(packet, 0), 2, 4);
        // A dispatch through the unlinked output runs no other body, yet the packet is still
        // destroyed.
        GxPacketDispatch(packet, 1, self);
        return TRUE;
    };
    ASSERT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline);
    EXPECT_EQ(Hooks().bodies, std::vector<std::string>({"maker.gvl"}));
    EXPECT_EQ(pipeline->embeddedPacketState, gxPKST_UNUSED);
}

TEST_F(PipeExecTest, AFailedBodyStopsTheChainAtTheNextDispatch)
{
    GxPipeline *pipeline = MakerAndUser();
    script["maker.gvl"] = [](GxPipelineNode *self, const GxNodeBodyParams *) {
        // Once the result is FALSE, the dispatch does not run user, and the execution returns null
        // even though this body returns TRUE.
        _gxExecCtxGlobal.result = FALSE; // as if an earlier body had failed
        GxPacketDispatch(GxPacketCreate(self), 0, self);
        return TRUE;
    };
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), nullptr);
    EXPECT_EQ(Hooks().bodies, std::vector<std::string>({"maker.gvl"}));
}

TEST_F(PipeExecTest, ExternalDataIsCopiedBeforeAWriteUnlessMutable)
{
    GxPipeline *pipeline = MakerAndUser();
    // The array is static so the lambda can use it without capturing it and its values carry
    // across runs. Each run sets element 0 again only in the mutable pass.
    static GeUInt32 external[3] = {7, 8, 9};
    for (bool mutableData : {false, true})
    {
        script["maker.gvl"] = [mutableData](GxPipelineNode *self, const GxNodeBodyParams *) {
            GxPacket *packet = GxPacketCreate(self);
            GxCluster *cluster = GxClusterLockWrite(packet, 0);
            GxClusterSetExternalData(cluster, external, sizeof(GeUInt32), 3);
            if (mutableData)
                cluster->flags |= gxCLFLAGS_EXTERNALMUTABLE;
            // A second write lock on external data copies it first unless
            // gxCLFLAGS_EXTERNALMUTABLE is set. The write of 70 therefore reaches the array only
            // in the mutable pass, and element 1 stays 8 either way.
            cluster = GxClusterLockWrite(packet, 0);
            EXPECT_EQ(cluster->data == external, mutableData);
            EXPECT_EQ(cluster->count, 3u);
            ((GeUInt32 *)cluster->data)[0] = 70;
            GxPacketDispatch(packet, 0, self);
            return TRUE;
        };
        ASSERT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline);
        EXPECT_EQ(external[0], mutableData ? 70u : 7u);
        EXPECT_EQ(external[1], 8u);
    }
}

TEST_F(PipeExecTest, ResizingBelowTheCountLowersIt)
{
    GxPipeline *pipeline = MakerAndUser();
    script["user.gvl"] = [](GxPipelineNode *self, const GxNodeBodyParams *) {
        GxCluster *cluster = GxClusterLockWrite(GxPacketFetch(self), 0);
        // Resizing to 2 lowers both capacity and count from 4 to 2 and keeps the first two values.
        EXPECT_EQ(GxClusterResizeData(cluster, 2), cluster);
        EXPECT_EQ(cluster->count, 2u);
        EXPECT_EQ(cluster->capacity, 2u);
        EXPECT_EQ(((GeUInt32 *)cluster->data)[1], 2u);
        // Growing to 100 leaves the count at 2 and the values in place.
        EXPECT_EQ(GxClusterResizeData(cluster, 100), cluster);
        EXPECT_EQ(cluster->count, 2u);
        EXPECT_EQ(((GeUInt32 *)cluster->data)[0], 1u);
        // Destroying the data returns null and clears all of the cluster's flags.
        EXPECT_EQ(GxClusterDestroyData(cluster), nullptr);
        EXPECT_EQ(cluster->flags, 0);
        return TRUE;
    };
    ASSERT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline);
}

TEST_F(PipeExecTest, AClusterWithoutASlotCannotBeLocked)
{
    TestNode &only = ScriptedNode("only.gvl", 0);
    only.Cluster(&numbers, gxCLREQ_NONE, gxCLVALID_PASSTHROUGH); // nobody needs it: no slot
    script["only.gvl"] = [](GxPipelineNode *self, const GxNodeBodyParams *) {
        GxPacket *packet = GxPacketCreate(self);
        // The cluster has no slot, so both lock calls and the pipeline-cluster lookup return null.
        EXPECT_EQ(GxClusterLockRead(packet, 0), nullptr);
        EXPECT_EQ(GxClusterLockWrite(packet, 0), nullptr);
        EXPECT_EQ(GxPipelineNodeGetPipelineCluster(self, 0), nullptr);
        return TRUE;
    };
    GxPipeline *pipeline = Keep(MakePipeline({only.Def()}));
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline);
    EXPECT_EQ(pipeline->embeddedPacketState, gxPKST_UNUSED) << "the execution destroyed what the node held";
}

TEST_F(PipeExecTest, AClusterThatStopsFlowingIsFreedOnTheWay)
{
    // maker makes numbers and extras; only numbers continue to the user.
    TestNode &maker = ScriptedNode("maker.gvl");
    // maker's output drops extras, so only numbers continue to user. Both definitions get their
    // own slot, two in all.
    maker.Cluster(&numbers, gxCLREQ_NONE, gxCLVALID_VALID).Cluster(&extras, gxCLREQ_NONE, gxCLVALID_DROPPED, true);
    TestNode &user = ScriptedNode("user.gvl", 0);
    user.Cluster(&numbers, gxCLREQ_REQUIRED, gxCLVALID_PASSTHROUGH);
    GxHeap *heap = GxHeapGetGlobalHeap();
    script["maker.gvl"] = [heap](GxPipelineNode *self, const GxNodeBodyParams *) {
        GxPacket *packet = GxPacketCreate(self);
        GxClusterInitializeData(GxClusterLockWrite(packet, 0), 1, 4);
        GxClusterInitializeData(GxClusterLockWrite(packet, 1), 1, 4);
        // The dispatch frees the extras data while the packet travels on, so the count of heap
        // entries used does not grow.
        const GeUInt32 entries = heap->entriesUsed;
        GxPacketDispatch(packet, 0, self);
        EXPECT_EQ(heap->entriesUsed, entries) << "freed blocks merged back into the free rest";
        return TRUE;
    };
    script["user.gvl"] = [](GxPipelineNode *self, const GxNodeBodyParams *) {
        GxPacket *packet = GxPacketFetch(self);
        GxCluster *clusters = GxPacketClusters(packet);
        int withData = 0;
        for (GeUInt32 c = 0; c < packet->clusterCount; c++)
            withData += clusters[c].data != nullptr;
        EXPECT_EQ(withData, 1) << "extras did not continue";
        return TRUE;
    };
    GxPipeline *pipeline = Keep(MakePipeline({maker.Def(), user.Def()}));
    ASSERT_EQ(pipeline->numClusterSlots, 2u);
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, TRUE), pipeline);
}

TEST_F(PipeExecTest, APacketHandedToAnotherPipelineBringsItsClusters)
{
    TestNode &maker = ScriptedNode("maker.gvl", 0);
    // The numbers cluster is listed with the extra argument set to true; the maker has no outputs
    // and hands its packet to another pipeline.
    maker.Cluster(&numbers, gxCLREQ_NONE, gxCLVALID_VALID, true);
    TestNode &reader = ScriptedNode("reader.gvl", 0);
    reader.Cluster(&numbers, gxCLREQ_REQUIRED, gxCLVALID_PASSTHROUGH);
    GxPipeline *second = Keep(MakePipeline({reader.Def()}));
    // The second pipeline has one input requirement, numbers, which reader needs.
    ASSERT_EQ(second->inputRequirementCount, 1u);
    GeUInt32 firstValue = 0;
    script["maker.gvl"] = [second](GxPipelineNode *self, const GxNodeBodyParams *) {
        GxPacket *packet = GxPacketCreate(self);
        // Room is made for two entries, only the first of which is written, and the count is set
        // to 2.
        GxCluster *cluster = GxClusterInitializeData(GxClusterLockWrite(packet, 0), 2, 4);
        ((GeUInt32 *)cluster->data)[0] = 42;
        cluster->count = 2;
        // While the second pipeline runs it is the current one. Once the dispatch returns, the
        // first pipeline is current again.
        GxPacketDispatchToPipeline(packet, second, self);
        EXPECT_NE(_gxExecCtxGlobal.pipeline, second) << "the first pipeline is current again";
        return TRUE;
    };
    script["reader.gvl"] = [&firstValue, second](GxPipelineNode *self, const GxNodeBodyParams *) {
        EXPECT_EQ(_gxExecCtxGlobal.pipeline, second);
        GxCluster *cluster = GxClusterLockRead(GxPacketFetch(self), 0);
        EXPECT_NE(cluster, nullptr);
        if (cluster)
            firstValue = ((GeUInt32 *)cluster->data)[0];
        return TRUE;
    };
    GxPipeline *first = Keep(MakePipeline({maker.Def()}));
    EXPECT_EQ(GxPipelineExecute(first, nullptr, TRUE), first);
    EXPECT_EQ(firstValue, 42u);
    // After the handover, both pipelines' embedded packets are back to gxPKST_UNUSED.
    EXPECT_EQ(second->embeddedPacketState, gxPKST_UNUSED);
    EXPECT_EQ(first->embeddedPacketState, gxPKST_UNUSED);
}

TEST_F(PipeExecTest, ExecutionIsNotReentrant)
{
    TestNode &outer = ScriptedNode("outer.gvl", 0);
    GxPipeline *pipeline = Keep(MakePipeline({outer.Def()}));
    script["outer.gvl"] = [pipeline](GxPipelineNode *, const GxNodeBodyParams *) {
        // A nested execution is refused with null and an assertion report, while the outer run
        // still succeeds. The body runs only once.
        EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, FALSE), nullptr);
        return TRUE;
    };
    EXPECT_EQ(GxPipelineExecute(pipeline, nullptr, FALSE), pipeline);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GxPipelineExecute", "_gxExecCtxGlobal.pipeline == NULL"));
    EXPECT_EQ(Hooks().bodies.size(), 1u);
}

// Returns msg plus intParam, so 1 and 2 give 3 and show that the handler ran.
GeInt32 Answer(GxPipelineNode *, GeUInt32 msg, GeUInt32 intParam, void *)
{
    return (GeInt32)(msg + intParam);
}

TEST_F(PipeExecTest, ConfigMessagesReachTheNodesHandler)
{
    TestNode &quiet = Node("quiet.gvl", 0);
    TestNode &talker = Node("talker.gvl", 0);
    talker.Def()->methods.configMsgFn = Answer;
    GxPipeline *pipeline = Keep(MakePipeline({quiet.Def()}));
    GxPipeline *other = Keep(MakePipeline({talker.Def()}));
    // A node with no handler answers 0, and a null node gives -1.
    EXPECT_EQ(GxPipelineNodeSendConfigMsg(&pipeline->nodes[0], 1, 2, nullptr), 0);
    EXPECT_EQ(GxPipelineNodeSendConfigMsg(&other->nodes[0], 1, 2, nullptr), 3);
    EXPECT_EQ(GxPipelineNodeSendConfigMsg(nullptr, 1, 2, nullptr), -1);
}

} // namespace
