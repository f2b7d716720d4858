// User data in a geometry's extension chunk: a geometry read from the bytes
// is written back and read again, and both must carry the same arrays. The
// seeds hold arrays of every format, NULL names and strings included.
#include <sstream>

#include "plugin/userdata/gpusrdat.h"
#include "support/fuzzgeometry.h"
#include "support/fuzztarget.h"
#include "support/modelbuilder.h"
#include "world/bageostream.h"

static std::string Describe(const GpGeometry *geometry)
{
    std::ostringstream text;
    // Slot by slot, skipping free slots; the count must hold without a report.
    text << GpGeometryGetUserDataArrayCount(geometry);
    for (GeInt32 i = 0; const GpUserDataArray *array = GpGeometryGetUserDataArray(geometry, i);
         i++)
    {
        if (!array->data)
            continue;
        text << "[" << (array->name ? array->name : "-") << " " << array->format;
        for (GeInt32 e = 0; e < array->numElements; e++)
        {
            if (array->format == gpINTUSERDATA)
                text << " " << GpUserDataArrayGetInt(array, e);
            else if (array->format == gpREALUSERDATA)
                text << " " << GpUserDataArrayGetReal(array, e);
            else if (const GeChar *s = GpUserDataArrayGetString(array, e))
                text << " '" << s << "'";
            else
                text << " NULL";
        }
        text << "]";
    }
    return text.str();
}

static std::string ReadUserData(GeStream *stream)
{
    return FuzzGeometryRoundTrip(stream, Describe);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadUserData);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    GpGeometry *geometry = BuildCube();
    GeInt32 ints = GpGeometryAddUserDataArray(geometry, "ints", gpINTUSERDATA, 2);
    GpUserDataArraySetInt(GpGeometryGetUserDataArray(geometry, ints), 1, -7);
    GeInt32 reals = GpGeometryAddUserDataArray(geometry, nullptr, gpREALUSERDATA, 1);
    GpUserDataArraySetReal(GpGeometryGetUserDataArray(geometry, reals), 0, 0.25f);
    GeInt32 strings = GpGeometryAddUserDataArray(geometry, "strings", gpSTRINGUSERDATA, 2);
    GpUserDataArraySetString(GpGeometryGetUserDataArray(geometry, strings), 0, "pear");
    GeStream *stream = FuzzOpenWriter();
    GpGeometryStreamWrite(geometry, stream);
    seeds->push_back(FuzzTakeWritten(stream));
    GpGeometryDestroy(geometry);
}
