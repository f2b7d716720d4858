// pipetest.h - node definitions for pipeline tests: a name, outputs, clusters
// of interest with their requirements and validities, and hooks that count
// their calls and record which bodies ran.
#ifndef TESTS_ENGINE_PIPE_PIPETEST_H
#define TESTS_ENGINE_PIPE_PIPETEST_H

#include <deque>
#include <string>
#include <vector>

#include "pipe/p2/gepipeline.h"
#include "support/enginefixture.h"

// Calls of the hooks of every TestNode, and the bodies in the order they ran.
struct HookCounts
{
    int defInit = 0, defTerm = 0, nodeInit = 0, nodeTerm = 0, config = 0;
    std::vector<std::string> bodies;
    // Hooks that fail on purpose.
    bool failDefInit = false, failNodeInit = false, failConfig = false, failBody = false;
};
HookCounts &Hooks();

// A node definition with its storage. Outputs pass every cluster through
// unless told otherwise.
class TestNode
{
public:
    explicit TestNode(const std::string &name, GeUInt32 numOutputs = 1, GxNodeBodyFn body = nullptr);
    // A cluster of interest with its input requirement and its validity on
    // each output (all outputs get `validity`).
    TestNode &Cluster(GxClusterDefinition *cluster, GeUInt32 requirement, GeUInt32 validity,
                      bool keepAlways = false);
    TestNode &Validity(GeUInt32 output, GeUInt32 clusterIndex, GeUInt32 validity);
    TestNode &Other(GeUInt32 output, GeUInt32 validity);
    TestNode &PrivateData(GeUInt32 bytes);
    TestNode &WithHooks();
    GxNodeDefinition *Def();

private:
    std::string name;
    std::vector<GxInterestCluster> clusters;
    std::vector<GeUInt32> requirements;
    std::vector<std::vector<GeUInt32>> validity;
    std::vector<GeUInt32> otherValidity;
    std::vector<std::string> outputNames;
    std::vector<GxOutputDesc> outputs;
    GxNodeDefinition def = {};
};

// The body every TestNode gets by default: records its name and succeeds
// unless Hooks().failBody.
BOOL RecordingBody(GxPipelineNode *self, const GxNodeBodyParams *params);

// Creates, locks, adds one fragment and, when asked, unlocks.
GxPipeline *MakePipeline(std::vector<GxNodeDefinition *> fragment, bool unlock = true);

// The engine on the null driver, the hook counts cleared, and the pipelines a
// test keeps destroyed before the definitions they use.
class PipeTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Hooks() = HookCounts();
    }
    void TearDown() override
    {
        for (GxPipeline *pipeline : made)
            _gxPipelineDestroy(pipeline);
        EngineTest::TearDown();
    }
    GxPipeline *Keep(GxPipeline *pipeline)
    {
        made.push_back(pipeline);
        return pipeline;
    }
    GxPipeline *LockedEmpty()
    {
        GxPipeline *pipeline = Keep(GxPipelineCreate());
        EXPECT_EQ(GxPipelineLock(pipeline), pipeline);
        return pipeline;
    }
    // Definitions outlive the pipelines that use them.
    TestNode &Node(const std::string &name, GeUInt32 outputs = 1)
    {
        nodes.emplace_back(name, outputs);
        return nodes.back();
    }
    std::deque<TestNode> nodes;
    std::vector<GxPipeline *> made;
    GxNodeDefinition *const none = nullptr;
};

#endif
