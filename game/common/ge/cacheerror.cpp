// cacheerror.cpp - the reports on standard error of data files that could not
// be read.
#include "common/ge/cacheerror.h"

#include <cstdio>
#include <string>

#include "common/diskname.h"

#include "plcore/gechunk.h"
#include "plcore/geerror.h"
#include "world/bamatstream.h"
#include "world/baworlderr.h"

namespace
{
// What the engine's error means for a file being read, in words; NULL for a
// code readers do not raise.
const char *ErrorInWords(const GeError &error)
{
    // A plugin ID of 0 marks the engine's general codes. The core plugin's codes are the stream
    // and chunk ones, and the world plugin's only known code is its vertex limit.
    if (error.pluginID == 0)
    {
        switch (error.errorCode)
        {
        case E_GE_NOERROR:
            return "the engine recorded no error: the file holds nothing it can use";
        case E_GE_BADOPEN:
            return "the file cannot be opened";
        case E_GE_BADVERSION:
            return "the file was written by a version this game cannot read";
        case E_GE_NOMEM:
            return "out of memory";
        case E_GE_RANGE:
            return "a count, size or value in the file is out of range";
        case E_GE_READ:
            return "the file ends before its data does";
        case E_GE_INVIMAGEMASK:
            return "its mask picture is not the size of the picture";
        default:
            return nullptr;
        }
    }
    if (error.pluginID == geCOREPLUGINID)
    {
        switch (error.errorCode)
        {
        case E_GE_CHUNKTYPEGET:
            return "the file does not hold the data expected there";
        case E_GE_ENDOFSTREAM:
            return "the file ends before its data does";
        case E_GE_INSUFFICIENTRESOURCES:
            return "out of memory";
        case E_GE_STREAMOPEN:
            return "the file cannot be opened";
        case E_GE_READTEXMASK:
            return "its picture or mask picture cannot be read";
        default:
            return nullptr;
        }
    }
    if (error.pluginID == gpWORLDPLUGINID && error.errorCode == E_GP_WORLD_TOOMANYVERTICES)
    {
        return "a vertex count in the file is out of range";
    }
    return nullptr;
}

// "<what> "<path>" cannot be read (engine error <code> of plugin <id>: <words>)".
void PrintUnreadable(const char *what, const char *path, const GeError &error)
{
    const char *words = ErrorInWords(error);
    // The path is printed at most 300 characters long. ": " and the words follow only when the
    // code is known; otherwise just the code and plugin number appear.
    fprintf(stderr, "PiloTumbo: %s \"%.300s\" cannot be read (engine error 0x%08X of plugin 0x%X%s%s)\n", what,
            DiskName(path).c_str(), (unsigned)error.errorCode, (unsigned)error.pluginID, words ? ": " : "",
            words ? words : "");
}
} // namespace

void CacheClearEngineError()
{
    GeError pending;
    GeErrorGet(&pending);
}

void CacheReportUnreadable(const char *what, const char *path)
{
    GeError error;
    GeErrorGet(&error);
    PrintUnreadable(what, path, error);
}

void CacheReportRefused(const char *what, const char *path, const char *reason)
{
    fprintf(stderr, "PiloTumbo: %s \"%.300s\" is refused: %s\n", what, DiskName(path).c_str(), reason);
}

void CacheReportMissing(const char *what, const char *path)
{
    fprintf(stderr, "PiloTumbo: %s \"%.300s\" cannot be read: the file is missing\n", what, DiskName(path).c_str());
}

void CacheForgetTextureDamage()
{
    GeError damage;
    // The damage is taken and dropped, so a later CacheReportTextureDamage sees only what was
    // recorded after this call.
    GpMaterialStreamTakeTextureDamage(&damage);
}

void CacheReportTextureDamage(const char *what, const char *path)
{
    GeError damage;
    GpMaterialStreamTakeTextureDamage(&damage);
    // Plugin 0 with no error code means no texture was damaged, and nothing is printed.
    if (damage.pluginID == 0 && damage.errorCode == E_GE_NOERROR)
    {
        return;
    }
    // The texture is named as part of its file. With what "map", the report begins "a texture of
    // map".
    std::string texture = std::string("a texture of ") + what;
    PrintUnreadable(texture.c_str(), path, damage);
}

void CacheReportSearchFailure(const GeStream *stream, const char *what, const char *path, const char *reason)
{
    GeError error;
    GeErrorGet(&error);
    // When the stream ended without a chunk claiming data past its end, the search simply found
    // nothing fitting. This is reported as refused, with the caller's reason, instead of as a read
    // failure.
    if (error.pluginID == geCOREPLUGINID && error.errorCode == E_GE_ENDOFSTREAM &&
        !_geStreamChunkClaimedPastEnd(stream))
    {
        CacheReportRefused(what, path, reason);
        return;
    }
    // The error read above is set again. CacheReportUnreadable reads it with its own GeErrorGet,
    // so it reports the same code and plugin.
    GeErrorSet(&error);
    CacheReportUnreadable(what, path);
}
