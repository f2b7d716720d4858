// userdatatest.cpp - user-data descriptions and contents shared by the tests.
#include "userdatatest.h"

#include <sstream>

std::string DescribeUserData(const GpGeometry *geometry)
{
    std::ostringstream text;
    // The loop has no end condition of its own. It stops at the first index for which
    // GpGeometryGetUserDataArray returns NULL, so every slot before that index is described in
    // turn.
    for (GeInt32 i = 0;; i++)
    {
        const GpUserDataArray *array = GpGeometryGetUserDataArray(geometry, i);
        if (!array)
            break;
        const GeChar *name = GpUserDataArrayGetName(array);
        // Each slot opens as "[name formatxcount:"; an unnamed array prints "(none)", as the array
        // AddEveryFormat adds without a name does.
        text << "[" << (name ? name : "(none)") << " " << array->format << "x"
             << array->numElements << ":";
        // Elements are listed only when the array has data, so a slot without data shows just its
        // bracketed header.
        for (GeInt32 e = 0; array->data && e < array->numElements; e++)
        {
            if (array->format == gpINTUSERDATA)
                text << " " << GpUserDataArrayGetInt(array, e);
            else if (array->format == gpREALUSERDATA)
                text << " " << GpUserDataArrayGetReal(array, e);
            else
            {
                const GeChar *s = GpUserDataArrayGetString(array, e);
                // A NULL element prints as NULL and an empty one as '', so the description tells
                // an unset string from an empty string.
                text << " " << (s ? "'" + std::string(s) + "'" : "NULL");
            }
        }
        text << "]";
    }
    return text.str();
}

void AddEveryFormat(GpGeometry *geometry)
{
    GpUserDataArray *ints =
        GpGeometryGetUserDataArray(geometry, GpGeometryAddUserDataArray(geometry, "ints", gpINTUSERDATA, 3));
    GpUserDataArraySetInt(ints, 0, 1);
    GpUserDataArraySetInt(ints, 1, -2);
    GpUserDataArraySetInt(ints, 2, 3);
    GpUserDataArray *reals = GpGeometryGetUserDataArray(
        geometry, GpGeometryAddUserDataArray(geometry, "reals", gpREALUSERDATA, 2));
    GpUserDataArraySetReal(reals, 0, 0.5f);
    GpUserDataArraySetReal(reals, 1, -1.25f);
    GpUserDataArray *strings = GpGeometryGetUserDataArray(
        geometry, GpGeometryAddUserDataArray(geometry, nullptr, gpSTRINGUSERDATA, 3));
    GpUserDataArraySetString(strings, 0, "alpha");
    GpUserDataArraySetString(strings, 2, "");
}
