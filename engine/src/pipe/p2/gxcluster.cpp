// gxcluster.cpp - the clusters of a packet: typed arrays with stride,
// capacity and count, locked for reading or writing by a node's cluster of
// interest. Arrays a cluster owns come from the global pipeline heap; external
// arrays belong to somebody else and are copied before a write unless marked
// mutable.
#include "pipe/p2/gxpipeimpl.h"

#include <cstring>

static GxCluster *ClusterOfInterest(GxPacket *packet, GeUInt32 clusterIndex);
static BOOL OwnsArray(const GxCluster *cluster);
static BOOL StrideValid(GeUInt32 stride);

// A read lock only rewinds current to the start of the array; nothing is copied or bound.
GxCluster *GxClusterLockRead(GxPacket *packet, GeUInt32 clusterIndex)
{
    GxCluster *cluster = ClusterOfInterest(packet, clusterIndex);
    if (cluster)
        cluster->current = cluster->data;
    return cluster;
}

// The first write lock binds the cluster to the pipeline's record for its slot and takes the
// record's creation attributes.
GxCluster *GxClusterLockWrite(GxPacket *packet, GeUInt32 clusterIndex)
{
    GxCluster *cluster = ClusterOfInterest(packet, clusterIndex);
    if (!cluster)
        return NULL;
    if (!cluster->pipelineCluster)
    {
        GxPipelineCluster *pipelineClusterRef =
            packet->slotClusterRefs[packet->inputToClusterSlot[clusterIndex]];
        GECHECK(pipelineClusterRef != NULL, NULL);
        cluster->pipelineCluster = pipelineClusterRef;
        cluster->attributes = pipelineClusterRef->creationAttributes;
    }
    cluster->flags |= gxCLFLAGS_WRITTEN;

    // Example: capacity 10, count 4, stride 12 gives 120 bytes allocated and 48 copied. Clearing
    // EXTERNAL makes the copy owned, so it is freed on release.
    if ((cluster->flags & gxCLFLAGS_EXTERNAL) && !(cluster->flags & gxCLFLAGS_EXTERNALMUTABLE) &&
        cluster->data)
    {
        // Copy on write: the external array is never changed.
        const GeUInt32 bytes = cluster->capacity * cluster->stride;
        void *copy = GxHeapAlloc(_gxHeapGlobal, bytes);
        if (!copy)
            return NULL;
        memcpy(copy, cluster->data, (size_t)cluster->count * cluster->stride);
        cluster->data = copy;
        cluster->flags &= (GeUInt16)~gxCLFLAGS_EXTERNAL;
    }
    cluster->current = cluster->data;
    return cluster;
}

// Unlocking does nothing.
void GxClusterUnlock(GxCluster * /*cluster*/)
{
}

// Stride is held in 16 bits; StrideValid keeps it in 1..65535 so the cast never truncates.
GxCluster *GxClusterSetStride(GxCluster *cluster, GeUInt32 stride)
{
    GECHECK(cluster, NULL);
    GECHECK(StrideValid(stride), NULL);
    cluster->stride = (GeUInt16)stride;
    return cluster;
}

// A previously owned array is freed unless it is the same pointer. EXTERNAL keeps the new array
// from ever being freed here. EXTERNALMUTABLE is left as it was.
GxCluster *GxClusterSetExternalData(GxCluster *cluster, void *data, GeUInt32 stride,
                                    GeUInt32 numElements)
{
    GECHECK(cluster, NULL);
    GECHECK(StrideValid(stride), NULL);
    if (OwnsArray(cluster) && cluster->data != data)
        GxHeapFree(_gxHeapGlobal, cluster->data);
    cluster->flags |= gxCLFLAGS_VALID | gxCLFLAGS_EXTERNAL;
    cluster->data = cluster->current = data;
    cluster->capacity = cluster->count = numElements;
    cluster->stride = (GeUInt16)stride;
    return cluster;
}

// Clearing both external flags makes the array owned, so a later release hands it to GxHeapFree on
// the global heap.
GxCluster *GxClusterSetData(GxCluster *cluster, void *data, GeUInt32 stride, GeUInt32 numElements)
{
    GECHECK(cluster, NULL);
    GECHECK(StrideValid(stride), NULL);
    if (OwnsArray(cluster) && cluster->data != data)
        GxHeapFree(_gxHeapGlobal, cluster->data);
    cluster->flags = (GeUInt16)((cluster->flags | gxCLFLAGS_VALID) &
                                ~(gxCLFLAGS_EXTERNAL | gxCLFLAGS_EXTERNALMUTABLE));
    cluster->data = cluster->current = data;
    cluster->capacity = cluster->count = numElements;
    cluster->stride = (GeUInt16)stride;
    return cluster;
}

// The old owned array is freed before allocating, so on failure the cluster has no data. The
// product is taken in 64 bits: 100000 elements of stride 65535 give 6,553,500,000 bytes, which
// exceeds 32 bits and fails with an error instead of wrapping.
GxCluster *GxClusterInitializeData(GxCluster *cluster, GeUInt32 numElements, GeUInt32 stride)
{
    GECHECK(cluster, NULL);
    GECHECK(numElements > 0, NULL);
    GECHECK(StrideValid(stride), NULL);
    if (OwnsArray(cluster))
        GxHeapFree(_gxHeapGlobal, cluster->data);
    cluster->data = NULL;
    const GeUInt64 bytes = (GeUInt64)numElements * stride;
    void *array = bytes <= 0xFFFFFFFFu ? GxHeapAlloc(_gxHeapGlobal, (GeUInt32)bytes) : NULL;
    if (!array)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    cluster->flags = (GeUInt16)((cluster->flags | gxCLFLAGS_VALID) &
                                ~(gxCLFLAGS_EXTERNAL | gxCLFLAGS_EXTERNALMUTABLE));
    cluster->data = cluster->current = array;
    cluster->capacity = numElements;
    cluster->count = 0;
    cluster->stride = (GeUInt16)stride;
    return cluster;
}

// Only owned arrays can be resized; on failure the cluster's fields are unchanged. Shrinking clips
// count: count 8 resized to 5 becomes 5.
GxCluster *GxClusterResizeData(GxCluster *cluster, GeUInt32 numElements)
{
    GECHECK(cluster, NULL);
    GECHECK(numElements > 0, NULL);
    GECHECK(!(cluster->flags & gxCLFLAGS_EXTERNAL), NULL);
    GECHECK(cluster->data, NULL);
    const GeUInt64 bytes = (GeUInt64)numElements * cluster->stride;
    void *array = bytes <= 0xFFFFFFFFu ? GxHeapRealloc(_gxHeapGlobal, cluster->data, (GeUInt32)bytes)
                                       : NULL;
    if (!array)
        return NULL;
    cluster->flags |= gxCLFLAGS_VALID;
    cluster->data = cluster->current = array;
    if (cluster->count > numElements)
        cluster->count = numElements;
    cluster->capacity = numElements;
    return cluster;
}

// Always returns NULL. Unlike _gxClusterRelease, this keeps stride and the pipeline cluster
// binding.
GxCluster *GxClusterDestroyData(GxCluster *cluster)
{
    GECHECK(cluster, NULL);
    if (OwnsArray(cluster))
        GxHeapFree(_gxHeapGlobal, cluster->data);
    cluster->data = NULL;
    cluster->current = NULL;
    cluster->capacity = 0;
    cluster->count = 0;
    cluster->flags = 0;
    return NULL;
}

// 0xFFFFFFFF is returned for a NULL cluster.
GeUInt32 GxClusterGetAttributes(const GxCluster *cluster)
{
    return cluster ? cluster->attributes : 0xFFFFFFFFu;
}

GxCluster *GxClusterSetAttributes(GxCluster *cluster, GeUInt32 attributes)
{
    if (cluster)
        cluster->attributes = attributes;
    return cluster;
}

GeUInt32 GxPipelineClusterGetCreationAttributes(const GxPipelineCluster *cluster)
{
    return cluster ? cluster->creationAttributes : 0xFFFFFFFFu;
}

GxPipelineCluster *GxPipelineClusterSetCreationAttributes(GxPipelineCluster *cluster,
                                                          GeUInt32 attributes)
{
    if (cluster)
        cluster->creationAttributes = attributes;
    return cluster;
}

// Returns NULL for an index beyond the definition's clusters of interest, a node without tables,
// or a slot of gxNONODE.
GxPipelineCluster *GxPipelineNodeGetPipelineCluster(GxPipelineNode *node,
                                                    GeUInt32 clustersOfInterestIndex)
{
    GECHECK(node && node->nodeDef, NULL);
    if (clustersOfInterestIndex >= node->nodeDef->io.numClustersOfInterest || !node->inputToClusterSlot)
        return NULL;
    const GeUInt32 slot = node->inputToClusterSlot[clustersOfInterestIndex];
    if (slot == gxNONODE || !node->slotClusterRefs)
        return NULL;
    return node->slotClusterRefs[slot];
}

// The binding is cleared as well, so the next GxClusterLockWrite binds the cluster again.
void _gxClusterRelease(GxCluster *cluster)
{
    if (OwnsArray(cluster))
        GxHeapFree(_gxHeapGlobal, cluster->data);
    cluster->flags = 0;
    cluster->stride = 0;
    cluster->data = NULL;
    cluster->current = NULL;
    cluster->capacity = 0;
    cluster->count = 0;
    cluster->pipelineCluster = NULL;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The cluster of the current node's cluster of interest number clusterIndex,
// or NULL when the index is out of range or the cluster has no slot.
static GxCluster *ClusterOfInterest(GxPacket *packet, GeUInt32 clusterIndex)
{
    GECHECK(packet, NULL);
    if (!packet->inputToClusterSlot)
        return NULL;
    // The node the packet is at owns the table it carries; its definition
    // says how long the table is.
    const GxPipeline *pipeline = packet->pipeline;
    // The length comes from the node whose table pointer matches the packet's. If no node matches,
    // numClusters stays 0 and every index fails the check.
    GeUInt32 numClusters = 0;
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        if (pipeline->nodes[n].inputToClusterSlot == packet->inputToClusterSlot)
            numClusters = pipeline->nodes[n].nodeDef->io.numClustersOfInterest;
    }
    GECHECK(clusterIndex < numClusters, NULL);
    const GeUInt32 slot = packet->inputToClusterSlot[clusterIndex];
    // Any slot outside the packet's clusters, gxNONODE included, gives NULL.
    if (slot >= packet->clusterCount)
        return NULL;
    return &GxPacketClusters(packet)[slot];
}

static BOOL OwnsArray(const GxCluster *cluster)
{
    // External arrays and NULL data are never freed.
    return cluster->data && !(cluster->flags & gxCLFLAGS_EXTERNAL);
}

static BOOL StrideValid(GeUInt32 stride)
{
    return stride >= 1 && stride <= 65535;
}
