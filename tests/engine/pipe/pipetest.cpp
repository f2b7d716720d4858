// pipetest.cpp - the node definitions of the pipeline tests.
#include "pipetest.h"

#include <gtest/gtest.h>

// Shared by the hooks of every TestNode; PipeTest::SetUp resets it through Hooks() before each
// test, so counts never carry over between tests.
static HookCounts hookCounts;

HookCounts &Hooks()
{
    return hookCounts;
}

static BOOL CountDefInit(GxNodeDefinition *)
{
    hookCounts.defInit++;
    // The call is counted even when it fails, so a test can tell that the hook ran before the
    // failure it caused.
    return !hookCounts.failDefInit;
}

static void CountDefTerm(GxNodeDefinition *)
{
    hookCounts.defTerm++;
}

static BOOL CountNodeInit(GxPipelineNode *)
{
    hookCounts.nodeInit++;
    return !hookCounts.failNodeInit;
}

static void CountNodeTerm(GxPipelineNode *)
{
    hookCounts.nodeTerm++;
}

static BOOL CountConfig(GxPipelineNode *, GxPipeline *)
{
    hookCounts.config++;
    return !hookCounts.failConfig;
}

BOOL RecordingBody(GxPipelineNode *self, const GxNodeBodyParams *)
{
    // Each body appends its definition's name, so the vector gives the order in which nodes ran.
    hookCounts.bodies.push_back(self->nodeDef->name);
    return !hookCounts.failBody;
}

// Each output starts with no per-cluster validities, which Cluster grows, and passes every unnamed
// cluster through; a null body falls back to RecordingBody.
TestNode::TestNode(const std::string &nodeName, GeUInt32 numOutputs, GxNodeBodyFn body)
    : name(nodeName), validity(numOutputs), otherValidity(numOutputs, gxCLVALID_PASSTHROUGH)
{
    for (GeUInt32 o = 0; o < numOutputs; o++)
        outputNames.push_back("out" + std::to_string(o));
    def.methods.bodyFn = body ? body : RecordingBody;
}

TestNode &TestNode::Cluster(GxClusterDefinition *cluster, GeUInt32 requirement, GeUInt32 valid,
                            bool keepAlways)
{
    // keepAlways goes in as 1 or 0, and the third field is always 0.
    clusters.push_back({cluster, keepAlways ? 1u : 0u, 0});
    requirements.push_back(requirement);
    // Every output gets the same validity for the new cluster, so index k in each validity list
    // matches cluster k in clusters; Validity can change one output afterwards.
    for (auto &perOutput : validity)
        perOutput.push_back(valid);
    return *this;
}

TestNode &TestNode::Validity(GeUInt32 output, GeUInt32 clusterIndex, GeUInt32 valid)
{
    // There is no bounds check: output must be below numOutputs and clusterIndex must come from an
    // earlier Cluster call.
    validity[output][clusterIndex] = valid;
    return *this;
}

TestNode &TestNode::Other(GeUInt32 output, GeUInt32 valid)
{
    otherValidity[output] = valid;
    return *this;
}

TestNode &TestNode::PrivateData(GeUInt32 bytes)
{
    def.privateDataSize = bytes;
    return *this;
}

TestNode &TestNode::WithHooks()
{
    def.methods.defInitFn = CountDefInit;
    def.methods.defTermFn = CountDefTerm;
    def.methods.nodeInitFn = CountNodeInit;
    def.methods.nodeTermFn = CountNodeTerm;
    def.methods.nodeConfigFn = CountConfig;
    return *this;
}

GxNodeDefinition *TestNode::Def()
{
    // The descriptors hold pointers into outputNames and validity, and a later Cluster can
    // reallocate those vectors, so Def rebuilds them on every call and the returned definition is
    // only good until the next Cluster.
    outputs.clear();
    for (size_t o = 0; o < outputNames.size(); o++)
        outputs.push_back({outputNames[o].c_str(), validity[o].data(), otherValidity[o]});
    def.name = name.c_str();
    def.io.numClustersOfInterest = (GeUInt32)clusters.size();
    def.io.clustersOfInterest = clusters.data();
    def.io.inputRequirements = requirements.data();
    def.io.numOutputs = (GeUInt32)outputs.size();
    def.io.outputs = outputs.data();
    return &def;
}

GxPipeline *MakePipeline(std::vector<GxNodeDefinition *> fragment, bool unlock)
{
    GxPipeline *pipeline = GxPipelineCreate();
    EXPECT_NE(pipeline, nullptr);
    // A failed create or lock returns the pipeline as it stands, with no fragment added.
    if (!pipeline || !GxPipelineLock(pipeline))
        return pipeline;
    GxNodeDefinition *none = nullptr;
    // Pads to the four definition slots with nulls; a longer list is cut to its first four, and
    // the trailing none ends the list passed to the fragment call.
    fragment.resize(4, none);
    GxPipeline *added =
        GxLockedPipeAddFragment(pipeline, nullptr, fragment[0], fragment[1], fragment[2], fragment[3], none);
    EXPECT_EQ(added, pipeline);
    if (unlock)
    {
        EXPECT_EQ(GxLockedPipeUnlock(pipeline), pipeline);
    }
    return pipeline;
}
