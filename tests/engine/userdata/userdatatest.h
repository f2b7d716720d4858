// userdatatest.h - the engine with the user-data plugin attached, and a text
// description of an object's user data for round-trip comparisons.
#ifndef TESTS_ENGINE_USERDATA_USERDATATEST_H
#define TESTS_ENGINE_USERDATA_USERDATATEST_H

#include <string>

#include "plugin/userdata/gpusrdat.h"
#include "support/streamtest.h"
#include "world/baworldplugin.h"

class UserDataTest : public EngineTest
{
protected:
    void RegisterPlugins() override
    {
        ASSERT_TRUE(GpWorldPluginAttach());
        ASSERT_TRUE(GpUserDataPluginAttach());
    }
};

// Every slot of the geometry's list, in use or free, with its elements.
std::string DescribeUserData(const GpGeometry *geometry);
// Adds one array of each format: ints {1, -2, 3}, reals {0.5, -1.25}, strings
// {"alpha", NULL, ""} without a name.
void AddEveryFormat(GpGeometry *geometry);

#endif
