// keytable_test.cpp - the world layer's key table: values found and added
// by key, and keys refused past those it was made for, so that it never
// fills and a probe always ends.
#include <gtest/gtest.h>

#include "worldtest.h"
#include "world/bakeytable.h"

namespace {

class KeyTableTest : public WorldTest
{
};

TEST_F(KeyTableTest, KeysPastThoseItWasMadeForAreRefused)
{
    for (size_t made : {0, 1, 7, 8, 100})
    {
        SCOPED_TRACE(made);
        GpKeyTable table;
        ASSERT_TRUE(_gpKeyTableCreate(&table, made, 0));
        // Keys that share their low bits, so that they probe the same slots.
        for (GeUInt64 k = 0; k < made; k++)
        {
            GeUInt64 *value = _gpKeyTableFindOrAdd(&table, k << 32);
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(*value, 0u);
            *value = k + 10;
        }
        for (GeUInt64 extra = made; extra < 4 * made + 40; extra++)
        {
            EXPECT_EQ(_gpKeyTableFindOrAdd(&table, extra << 32), nullptr);
            EXPECT_EQ(_gpKeyTableFind(&table, extra << 32), nullptr);
        }
        for (GeUInt64 k = 0; k < made; k++)
        {
            GeUInt64 *value = _gpKeyTableFindOrAdd(&table, k << 32);
            ASSERT_NE(value, nullptr) << "a key it holds is found";
            EXPECT_EQ(*value, k + 10);
            EXPECT_EQ(_gpKeyTableFind(&table, k << 32), value);
        }
        _gpKeyTableDestroy(&table);
    }
}

} // namespace
