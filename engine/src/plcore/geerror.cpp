// geerror.cpp - the pending error value and the two formatters that turn a
// code into "NAME : message": the common table and the core's own table.
// The error module is an engine plugin whose block holds the pending error.
#include "plcore/geerror.h"

#include <cstdarg>
#include <cstdio>

#include "geengine.h"

// Private to this file: its globalsOffset locates the GeErrorGlobals block, and numInstances
// chooses between that block and closedModuleError.
static GeModuleInfo errorModule;

// Errors raised while the error module is closed (before start, after stop:
// opening, registering), and one still pending when it closes, are kept here,
// so that they can still be read.
static GeError closedModuleError = {0, E_GE_NOERROR};

// Kept apart from _geDebugTextBuffer, so a core message survives a later _geDebugPrintf or
// _geErrorFormatMessage call.
static GeChar moduleMessageBuffer[geDEBUGTEXTBUFFERSIZE];

// Indexed by the error code with its top bit cleared, so entries must stay in code order from
// E_GE_NOERROR. For example, low bits of 19 select E_GE_NOMEM, and an argument of 64 gives
// "E_GE_NOMEM : Unable to allocate 64 bytes of memory".
static const GeErrorText commonErrors[] = {
    {"E_GE_NOERROR", "No Error"},
    {"E_GE_BADENGINESTATE", "Engine in incorrect state for this operation"},
    {"E_GE_BADOPEN", "Error opening the file %s"},
    {"E_GE_BADPARAM", "Invalid Parameter passed. %s"},
    {"E_GE_BADVERSION", "The binary file format version is incompatible with this library"},
    {"E_GE_DEBUGSTACK", "Debug Library has Stack Depth mismatch"},
    {"E_GE_DEFAULTPIPELINECREATION", "Creation of a default pipeline (%s) failed"},
    {"E_GE_FRAMENOMATRIX", "The frame does not have an associated matrix"},
    {"E_GE_INVIMAGEDEPTH", "Invalid Image Depth"},
    {"E_GE_INVIMAGEFORMAT", "Image has no pixel memory allocated"},
    {"E_GE_INVIMAGEMASK", "The mask and image are not the same size"},
    {"E_GE_INVIMAGESIZE", "Destination and source images are of differing sizes"},
    {"E_GE_INVRASTERDEPTH", "Invalid Raster depth"},
    {"E_GE_INVRASTERFORMAT", "Unrecognized raster format"},
    {"E_GE_INVRASTERLOCKREQ", "Invalid Raster lock request"},
    {"E_GE_INVRASTERMIPLEVEL", "Invalid Raster mipmap level"},
    {"E_GE_INVRASTERSIZE", "Invalid Raster size"},
    {"E_GE_INVRASTERUNLOCKREQ", "Invalid Raster unlock request"},
    {"E_GE_NOFRAME", "Unable to find Frame"},
    {"E_GE_NOMEM", "Unable to allocate %d bytes of memory"},
    {"E_GE_NOMIPMAPGENERATIONCALLBACK",
     "No Mipmap generation callback set - use GtMipmapUseDefaultMipmapGenerationCallback"},
    {"E_GE_NOTSSEENABLEDCPU", "Not SSE enabled CPU"},
    {"E_GE_NULLP", "NULL pointer passed to library routine"},
    {"E_GE_PLUGININIT", "Plugin has already been initialized"},
    {"E_GE_PLUGINNOTINIT", "Plugin not initialized"},
    {"E_GE_RANGE", "A supplied parameter was outside the expected range"},
    {"E_GE_READ", "Read error on stream"},
    {"E_GE_REDUNDANT_FUNCTION",
     "Call to redundant function - scheduled to be dropped from future releases"},
    {"E_GE_WRITE", "Write error on stream"},
    {"E_GX_MESHES_RANGES_OVERLAP",
     "\n    Geometry is in an invalid format for GxPipeline rendering.\n"
     "    There may be visible artifacts and/or decreased performance.\n"
     "    Use GpGeometrySortByMaterial.\n"
     "    [stream %p type %s]"},
    {"E_GE_STRING_TRUNCATION", "strlen(%s) >= %d; truncating at character #%d  == %c"},
};

// Indexed by the code as it is, so entries must stay in code order from zero. A code with its top
// bit set becomes an index far beyond the table and formats as an unknown code.
static const GeErrorText coreErrors[] = {
    {"E_GE_BADWINDOW", "Invalid view window dimensions supplied"},
    {"E_GE_CHUNKTYPEGET", "Unable to get a chunk of the given type"},
    {"E_GE_DEVICEERROR", "Device specific error: %s"},
    {"E_GE_DEVICEOPEN", "Request to open device system refused"},
    {"E_GE_DEVICESTART", "Attempt to start Device failed"},
    {"E_GE_ENDOFSTREAM", "At the end of the stream."},
    {"E_GE_FRAMEDESTROYSTATIC", "GeFrameDestroy called on static frame."},
    {"E_GE_FRAMEBUFFERMISMATCH",
     "Resolutions of parent rasters of frame buffer and Z buffer are different"},
    {"E_GE_FREELISTFREED", "Free List value already on the free list"},
    {"E_GE_FREELISTINVADDRESS", "Invalid Free List memory address"},
    {"E_GE_FREELISTINVMEMBOUND", "Invalid Free List memory boundary"},
    {"E_GE_FREELISTTRASH", "An unused Free List entry has been overwritten"},
    {"E_GE_INSUFFICIENTRESOURCES",
     "Insufficient resources to satisfy the allocation of %d bytes."},
    {"E_GE_INVSTREAMACCESSTYPE", "Invalid stream access type."},
    {"E_GE_INVSTREAMTYPE", "Invalid stream type."},
    {"E_GE_NEGCLIPPLANE", "Negative positioned clip planes are invalid"},
    {"E_GE_NOCAMERA", "Cannot render until a Camera has been created"},
    {"E_GE_NOFRAMEBUFFER", "Camera has no frame buffer raster"},
    {"E_GE_NOPARENT", "The given object has no parent"},
    {"E_GE_RASTERRECT", "Rectangle is not totally within Raster"},
    {"E_GE_RASTERSTACK", "Insufficient Raster stack space available"},
    {"E_GE_RASTERSTACKEMPTY", "No Raster Currently on Stack"},
    {"E_GE_READTEXMASK", "Unable to read Texture %s / Mask %s"},
    {"E_GE_STREAMOPEN", "Unable to open stream : %s"},
    {"E_GE_SYSTEMREQUEST", "A system request call has failed, request code : 0x%x"},
    {"E_GE_ZEROLENGTH", "A Vector of Zero Length was passed for normalizing"},
    {"E_GX_CANNOT_TRANSFER_BETWEEN_NODES", "Node %s cannot output to node %s"},
    {"E_GX_CANNOT_TRANSFER_FROM_NODE_TO_PIPELINE",
     "Node %s cannot output to specified pipeline"},
    {"E_GX_CYCLICPIPELINE", "Pipeline contains cycles; illegal"},
    {"E_GX_DEP_DEPENDENCIESMISMATCH",
     "\n*** dependencies cannot be satisfied.\n"
     "*** gxCLREQ_REQUIRED on cluster %s, originating\n"
     "*** with node %s, not serviced by a gxCLVALID_VALID -\n"
     "*** blocked at node %s, output #%ld (\"%s\")."},
    {"E_GX_DEP_DUPLICATECLUSTERDEFS",
     "\n*** Node %s specifies GxClusterDefinition for cluster %s more than once in\n"
     "*** clusters of interest array. Distinct clusters within a pipeline must reference\n"
     "*** distinct GxClusterDefinitions, even if the clusters contain the same data type\n"},
    {"E_GX_DEP_NULLCLUSTERDEF",
     "Node %s specified with GxClusterDefinition pointer NULL for cluster of interest %d\n"},
    {"E_GX_DEP_OUTOFMEMORY", "Dependency chasing; memory alloc failed"},
    {"E_GX_EMPTYPIPELINE", "GePipeline2Execute cannot execute a pipeline with no nodes :)"},
    {"E_GX_FRAGMENTEDPIPELINE", "Pipeline forms two or more unconnected graphs; illegal"},
    {"E_GX_IM3DNOTACTIVE",
     "Cannot render Im3D primitives outside of a GeIm3dTransform()/GeIm3dEnd() pair"},
    {"E_GX_INVALIDENTRYPOINT", "Pipeline has an invalid entry point"},
    {"E_GX_INVALIDPRIMTYPE", "Unknown primitive type %d"},
    {"E_GX_INVALIDRESUMEPIPELINE",
     "GePipeline2Execute cannot resume a different pipeline to the one previously "
     "interrupted"},
    {"E_GX_LOCKEDPIPE", "Illegal operation on a locked pipeline"},
    {"E_GX_NODETOOMANYCLUSTERSOFINTEREST",
     "Node contains more than GXNODEMAXCLUSTERSOFINTEREST clusters of interest; illegal"},
    {"E_GX_NODETOOMANYOUTPUTS", "Node contains more than GXNODEMAXOUTPUTS outputs; illegal"},
    {"E_GX_PIPELINETOOMANYNODES",
     "Maximum nodes per pipeline exceeded! You may increase the limit by changing the "
     "value of _gxPipelineMaxNodes BEFORE starting Gelvane"},
    {"E_GX_NODE_EXECUTION_FAILED", "Node execution failed - %s"},
    {"E_GX_NOVERTS", "Cannot render Im3D primitive - not enough vertices transformed"},
    {"E_GX_PACKETPTRINVALID", "Value of input/output interruption packets pointer not as expected"},
    {"E_GX_PACKETSCOPYFAILED", "Failed to make copies of packets input to GxPipelineExecute()"},
    {"E_GX_RUNFROMNOTVALID", "RunFrom node not a member of the specified pipeline"},
    {"E_GX_RUNTOANDRUNFROM", "GePipeline2Execute cannot accept both RunTo *and* RunFrom"},
    {"E_GX_RUNTONOTVALID", "RunTo node not a member of the specified pipeline"},
    {"E_GX_TOOMANYVERTS", "More than 65536 vertices passed to GeIm3DTransform; illegal"},
    {"E_GX_UNFINISHEDPIPELINE",
     "GePipeline2Execute must resume and finish an interrupted pipeline"},
    {"E_GX_UNLOCKEDPIPE", "Illegal operation on an unlocked pipeline"},
    {"E_GX_UNPROCESSED_PACKETS", "Unprocessed packets found in finished execution context"},
    {"E_GX_UNSATISFIED_REQUIREMENTS",
     "Cannot send packet between pipelines, requirements not satisfied. Cluster '%s' is "
     "missing"},
};

// Checks only the count against the enumeration; a reordered entry still compiles and then prints
// the text of another code.
static_assert(sizeof(commonErrors) / sizeof(commonErrors[0]) ==
                  (size_t)(E_GE_LASTCOMMON - E_GE_NOERROR),
              "one text per common code");
static_assert(sizeof(coreErrors) / sizeof(coreErrors[0]) == (size_t)E_GE_LASTCORE,
              "one text per core code");

static GeError *PendingError(void);

// Keeps only the first error since the last GeErrorGet. The slot counts as empty only when
// pluginID is 0 and the code is E_GE_NOERROR. Later errors are dropped, but the argument is
// returned either way.
GeError *GeErrorSet(const GeError *code)
{
    GEASSERT(code);
    if (!code)
        return NULL;

    GeError *pending = PendingError();
    if (pending->pluginID != 0 || pending->errorCode != E_GE_NOERROR)
        return (GeError *)code; // the first error since the last read stays

    // A code with its top bit set, that is a negative one, is stored with pluginID 0 whatever
    // plugin ID came with it.
    pending->pluginID = (code->errorCode < 0) ? 0 : code->pluginID;
    pending->errorCode = code->errorCode;
    return (GeError *)code;
}

// Reads and clears in one step, so a second call with no new error gives pluginID 0 and
// E_GE_NOERROR, and the next GeErrorSet is recorded again.
GeError *GeErrorGet(GeError *code)
{
    GEASSERT(code);
    if (!code)
        return NULL;

    GeError *pending = PendingError();
    *code = *pending;
    pending->pluginID = 0;
    pending->errorCode = E_GE_NOERROR;
    return code;
}

// Returns its first argument; any further arguments are ignored here.
GeInt32 _geErrorCode(GeInt32 code, ...)
{
    return code;
}

// Clears the top bit to index commonErrors and formats into the shared _geDebugTextBuffer, so the
// result is overwritten by the next _geDebugPrintf or _geErrorFormatMessage.
const GeChar *_geErrorFormatMessage(GeInt32 code, ...)
{
    va_list args;
    va_start(args, code);
    _geErrorFormatFromTable(_geDebugTextBuffer, sizeof(_geDebugTextBuffer), commonErrors,
                    sizeof(commonErrors) / sizeof(commonErrors[0]),
                    (GeUInt32)code & 0x7FFFFFFFu, args);
    va_end(args);
    return _geDebugTextBuffer;
}

// Works like _geErrorFormatMessage, but looks the unmasked code up in coreErrors and writes to
// moduleMessageBuffer, which only this function overwrites.
const GeChar *_geErrorFormatModuleMessage(GeInt32 code, ...)
{
    va_list args;
    va_start(args, code);
    _geErrorFormatFromTable(moduleMessageBuffer, sizeof(moduleMessageBuffer), coreErrors,
                    sizeof(coreErrors) / sizeof(coreErrors[0]), (GeUInt32)code, args);
    va_end(args);
    return moduleMessageBuffer;
}

// Recording follows the first-error rule, so after several reports only the first may be pending,
// but every report reaches the debug handler.
void _geErrorReport(const GeChar *file, GeInt32 line, const GeChar *funcName,
                    GeInt32 pluginID, GeInt32 code, const GeChar *text)
{
    GeError error;
    error.pluginID = pluginID;
    error.errorCode = code;
    GeErrorSet(&error);
    _geDebugReport(geDEBUGMESSAGETYPEERROR, file, line, funcName, text);
}

// The offset must be stored and the count raised before PendingError or GEMODULEGLOBALS can find
// the block, whose pending error starts empty. An error already in closedModuleError is not moved
// into the block and is left in that slot.
void *_geErrorOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    errorModule.globalsOffset = offset;
    errorModule.numInstances++;
    GeError *pending = &GEMODULEGLOBALS(GeErrorGlobals, errorModule)->pending;
    pending->pluginID = 0;
    pending->errorCode = E_GE_NOERROR;
    return instance;
}

void *_geErrorClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    // The error module opens first and closes last, so an error recorded by
    // a module that failed to open, or by the closes at stop, is still
    // pending here; it moves to the closed module's slot to be read later.
    const GeError pending = *PendingError();
    // The pending error is copied before the decrement, because once the count reaches zero
    // PendingError returns closedModuleError instead of the block.
    errorModule.numInstances--;
    // Only the last close moves the error. GeErrorSet writes it to closedModuleError only if that
    // slot is empty, so an error kept there from before the open takes precedence over this one.
    if (errorModule.numInstances == 0 &&
        (pending.pluginID != 0 || pending.errorCode != E_GE_NOERROR))
        GeErrorSet(&pending);
    return instance;
}

// The module block while the error module is open, else the static slot.
static GeError *PendingError(void)
{
    // Any open instance selects the block; at a count of zero, before the first open or after the
    // last close, errors go to the static slot.
    if (errorModule.numInstances > 0)
        return &GEMODULEGLOBALS(GeErrorGlobals, errorModule)->pending;
    return &closedModuleError;
}

const GeChar *_geErrorFormatFromTable(GeChar *buffer, size_t bufferSize,
                                      const GeErrorText *table, size_t count, GeUInt32 index,
                                      va_list args)
{
    // For example, index 200 against the 31 entries of commonErrors formats "Unknown error code :
    // 0xc8".
    if (index >= count)
    {
        snprintf(buffer, bufferSize, "Unknown error code : 0x%x", (unsigned)index);
        return buffer;
    }
    // The name goes in first. The message is formatted with the caller's arguments only if room
    // remains, so a buffer filled by the name alone gets no message, and a negative result from
    // snprintf skips it too.
    int used = snprintf(buffer, bufferSize, "%s : ", table[index].name);
    if (used >= 0 && (size_t)used < bufferSize)
        vsnprintf(buffer + used, bufferSize - (size_t)used, table[index].message, args);
    return buffer;
}
