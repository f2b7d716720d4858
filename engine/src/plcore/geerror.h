// geerror.h - the engine's error value: one pending GeError {plugin id, code},
// set once and cleared by reading; the common codes (top bit set) and the
// core's own codes with their formatters.
//
// Recording an error (one statement; then the function fails its own way):
//
//   GEERROR(E_GE_NOMEM, (GeInt32)size);          // core or common code,
//                                                // plugin id 1
//   GEMODULEERROR(2, _gpWorldFormatMessage, E_GP_SOMECODE, arg);
//                                                // a module with codes of its
//                                                // own passes its id and its
//                                                // formatter (code, ...)
//
// Either macro records the error with GeErrorSet (the first error since the
// last GeErrorGet wins) and reports it as ERROR with the text
// "NAME : message": common codes are formatted by _geErrorFormatMessage, any
// other code by the formatter given (for the core _geErrorFormatModuleMessage).
#ifndef GEERROR_H
#define GEERROR_H

#include <cstdarg>
#include <cstddef>

#include "plcore/gedebug.h"

struct GeError
{
    GeInt32 pluginID;
    GeInt32 errorCode;
};

// Plugin id under which the core (and the pipeline core) records its codes.
#define geCOREPLUGINID 1

// Common codes: 0x80000000 + n, explained by the common table whatever the
// plugin (their plugin id is stored as 0).
enum GeErrorCommon : GeInt32
{
    E_GE_NOERROR = INT32_MIN,
    E_GE_BADENGINESTATE,
    E_GE_BADOPEN,
    E_GE_BADPARAM,
    E_GE_BADVERSION,
    E_GE_DEBUGSTACK,
    E_GE_DEFAULTPIPELINECREATION,
    E_GE_FRAMENOMATRIX,
    E_GE_INVIMAGEDEPTH,
    E_GE_INVIMAGEFORMAT,
    E_GE_INVIMAGEMASK,
    E_GE_INVIMAGESIZE,
    E_GE_INVRASTERDEPTH,
    E_GE_INVRASTERFORMAT,
    E_GE_INVRASTERLOCKREQ,
    E_GE_INVRASTERMIPLEVEL,
    E_GE_INVRASTERSIZE,
    E_GE_INVRASTERUNLOCKREQ,
    E_GE_NOFRAME,
    E_GE_NOMEM,
    E_GE_NOMIPMAPGENERATIONCALLBACK,
    E_GE_NOTSSEENABLEDCPU,
    E_GE_NULLP,
    E_GE_PLUGININIT,
    E_GE_PLUGINNOTINIT,
    E_GE_RANGE,
    E_GE_READ,
    E_GE_REDUNDANT_FUNCTION,
    E_GE_WRITE,
    E_GX_MESHES_RANGES_OVERLAP,
    E_GE_STRING_TRUNCATION,
    E_GE_LASTCOMMON
};

// The core's own codes (plugin id 1); 26 and up belong to the pipeline core.
enum GeErrorCore : GeInt32
{
    E_GE_BADWINDOW = 0,
    E_GE_CHUNKTYPEGET,
    E_GE_DEVICEERROR,
    E_GE_DEVICEOPEN,
    E_GE_DEVICESTART,
    E_GE_ENDOFSTREAM,
    E_GE_FRAMEDESTROYSTATIC,
    E_GE_FRAMEBUFFERMISMATCH,
    E_GE_FREELISTFREED,
    E_GE_FREELISTINVADDRESS,
    E_GE_FREELISTINVMEMBOUND,
    E_GE_FREELISTTRASH,
    E_GE_INSUFFICIENTRESOURCES,
    E_GE_INVSTREAMACCESSTYPE,
    E_GE_INVSTREAMTYPE,
    E_GE_NEGCLIPPLANE,
    E_GE_NOCAMERA,
    E_GE_NOFRAMEBUFFER,
    E_GE_NOPARENT,
    E_GE_RASTERRECT,
    E_GE_RASTERSTACK,
    E_GE_RASTERSTACKEMPTY,
    E_GE_READTEXMASK,
    E_GE_STREAMOPEN,
    E_GE_SYSTEMREQUEST,
    E_GE_ZEROLENGTH,
    E_GX_CANNOT_TRANSFER_BETWEEN_NODES,
    E_GX_CANNOT_TRANSFER_FROM_NODE_TO_PIPELINE,
    E_GX_CYCLICPIPELINE,
    E_GX_DEP_DEPENDENCIESMISMATCH,
    E_GX_DEP_DUPLICATECLUSTERDEFS,
    E_GX_DEP_NULLCLUSTERDEF,
    E_GX_DEP_OUTOFMEMORY,
    E_GX_EMPTYPIPELINE,
    E_GX_FRAGMENTEDPIPELINE,
    E_GX_IM3DNOTACTIVE,
    E_GX_INVALIDENTRYPOINT,
    E_GX_INVALIDPRIMTYPE,
    E_GX_INVALIDRESUMEPIPELINE,
    E_GX_LOCKEDPIPE,
    E_GX_NODETOOMANYCLUSTERSOFINTEREST,
    E_GX_NODETOOMANYOUTPUTS,
    E_GX_PIPELINETOOMANYNODES,
    E_GX_NODE_EXECUTION_FAILED,
    E_GX_NOVERTS,
    E_GX_PACKETPTRINVALID,
    E_GX_PACKETSCOPYFAILED,
    E_GX_RUNFROMNOTVALID,
    E_GX_RUNTOANDRUNFROM,
    E_GX_RUNTONOTVALID,
    E_GX_TOOMANYVERTS,
    E_GX_UNFINISHEDPIPELINE,
    E_GX_UNLOCKEDPIPE,
    E_GX_UNPROCESSED_PACKETS,
    E_GX_UNSATISFIED_REQUIREMENTS,
    E_GE_LASTCORE
};

GeError *GeErrorSet(const GeError *code);
GeError *GeErrorGet(GeError *code);

// Returns code; every error site passes its code and arguments through it.
GeInt32 _geErrorCode(GeInt32 code, ...);

// One code's name and printf-style message, for a module's table of texts.
struct GeErrorText
{
    const GeChar *name;
    const GeChar *message;
};

// "NAME : message" of table[index] with the arguments applied; codes outside
// the table get a text of their own rather than an index past its end.
// Truncated to the buffer, always terminated; returns the buffer.
const GeChar *_geErrorFormatFromTable(GeChar *buffer, size_t bufferSize,
                                      const GeErrorText *table, size_t count, GeUInt32 index,
                                      va_list args);

// "NAME : message" of a common code, in the buffer shared with _geDebugPrintf.
const GeChar *_geErrorFormatMessage(GeInt32 code, ...);
// "NAME : message" of a core code, in the core formatter's own buffer.
const GeChar *_geErrorFormatModuleMessage(GeInt32 code, ...);

// The error module: an engine plugin whose block holds the pending error.
struct GeErrorGlobals
{
    GeError pending;
};
void *_geErrorOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geErrorClose(void *instance, GeInt32 offset, GeInt32 size);

// Records {pluginID, code} and reports the text as ERROR; used by the macros.
void _geErrorReport(const GeChar *file, GeInt32 line, const GeChar *funcName,
                    GeInt32 pluginID, GeInt32 code, const GeChar *text);

// A module that has codes of its own gives its plugin id and its formatter,
// a function (code, ...) -> text; the first variadic argument is the code.
#define GEMODULEERROR(pluginID, formatter, ...)                              \
    _geErrorReport(__FILE__, __LINE__, __func__, (pluginID),                 \
                   _geErrorCode(__VA_ARGS__),                                \
                   (_geErrorCode(__VA_ARGS__) < 0)                           \
                       ? _geErrorFormatMessage(__VA_ARGS__)                  \
                       : formatter(__VA_ARGS__))

// The core's errors: common codes or the core's own, plugin id 1.
#define GEERROR(...)                                                         \
    GEMODULEERROR(geCOREPLUGINID, _geErrorFormatModuleMessage, __VA_ARGS__)

#endif
