// The address-ordered tree: after any mix of insertions and removals it
// answers floor and first-fit queries as a scan of the nodes would, and
// every operation looks at no more nodes than a balanced tree's height.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "plcore/geaddrtree.h"

namespace {

// Nodes in one array, so that their addresses ascend with their index; each
// carries a value for the summaried trees.
struct Item
{
    GeAddressTreeNode node;
    GeUInt32 value;
};

GeUInt32 ItemValue(const GeAddressTreeNode *node)
{
    return ((const Item *)node)->value;
}

// The most nodes a descent may look at in an AVL tree of n nodes.
double HeightBound(size_t n)
{
    return 1.45 * std::log2((double)n + 2) + 1;
}

GeInt32 CheckedHeight(const GeAddressTreeNode *node, const GeAddressTreeNode *low,
                      const GeAddressTreeNode *high, size_t *count)
{
    if (!node)
        return 0;
    (*count)++;
    EXPECT_TRUE(!low || low < node);
    EXPECT_TRUE(!high || node < high);
    GeInt32 left = CheckedHeight(node->left, low, node, count);
    GeInt32 right = CheckedHeight(node->right, node, high, count);
    EXPECT_LE(std::abs(left - right), 1) << "balanced";
    EXPECT_EQ(node->height, 1 + std::max(left, right));
    return node->height;
}

class AddressTreeTest : public testing::Test
{
protected:
    // Inserts and removes items at random, keeping `in` in step.
    void Shuffle(size_t operations, GeAddressTreeValue value)
    {
        std::uniform_int_distribution<size_t> pick(0, items.size() - 1);
        for (size_t i = 0; i < operations; i++)
        {
            size_t k = pick(random);
            if (in[k])
                _geAddressTreeRemove(&root, &items[k].node, value);
            else
                _geAddressTreeInsert(&root, &items[k].node, value);
            in[k] = !in[k];
        }
    }

    size_t CheckShape()
    {
        size_t count = 0;
        CheckedHeight(root, nullptr, nullptr, &count);
        return count;
    }

    std::mt19937 random{1234};
    std::vector<Item> items = std::vector<Item>(5000);
    std::vector<bool> in = std::vector<bool>(5000, false);
    GeAddressTreeNode *root = nullptr;
};

TEST_F(AddressTreeTest, FloorFindsTheNearestNodeAtOrBelow)
{
    Shuffle(20000, nullptr);
    size_t count = CheckShape();
    ASSERT_GT(count, 1000u);
    const GeAddressTreeNode *expected = nullptr;
    for (size_t k = 0; k < items.size(); k++)
    {
        if (in[k])
            expected = &items[k].node;
        // An address inside the item finds it, or the nearest one below.
        const void *inside = (const GeUInt8 *)&items[k] + sizeof(Item) / 2;
        GeUInt64 before = _geAddressTreeVisits;
        EXPECT_EQ(_geAddressTreeFloor(root, inside), expected) << k;
        EXPECT_LE(_geAddressTreeVisits - before, HeightBound(count));
    }
    EXPECT_EQ(_geAddressTreeFloor(root, (const GeUInt8 *)items.data() - 1), nullptr);
}

TEST_F(AddressTreeTest, FirstAtLeastFindsTheLowestLargeEnoughNode)
{
    std::uniform_int_distribution<GeUInt32> values(1, 1000);
    for (Item &item : items)
        item.value = values(random);
    Shuffle(20000, ItemValue);
    size_t count = CheckShape();
    for (GeUInt32 wanted : {1u, 2u, 500u, 990u, 999u, 1000u, 1001u})
    {
        const GeAddressTreeNode *expected = nullptr;
        for (size_t k = 0; k < items.size() && !expected; k++)
            if (in[k] && items[k].value >= wanted)
                expected = &items[k].node;
        GeUInt64 before = _geAddressTreeVisits;
        EXPECT_EQ(_geAddressTreeFirstAtLeast(root, wanted, ItemValue), expected) << wanted;
        EXPECT_LE(_geAddressTreeVisits - before, HeightBound(count)) << wanted;
    }
}

TEST_F(AddressTreeTest, InsertionAndRemovalLookAtOnePathEach)
{
    // Ascending insertions: the order that makes an unbalanced tree a list.
    GeUInt64 before = _geAddressTreeVisits;
    for (size_t k = 0; k < items.size(); k++)
        _geAddressTreeInsert(&root, &items[k].node, nullptr);
    GeUInt64 perInsertion = (_geAddressTreeVisits - before) / items.size();
    EXPECT_LE(perInsertion, HeightBound(items.size()));
    EXPECT_EQ(CheckShape(), items.size());

    before = _geAddressTreeVisits;
    for (size_t k = 0; k < items.size(); k += 2)
        _geAddressTreeRemove(&root, &items[k].node, nullptr);
    GeUInt64 perRemoval = (_geAddressTreeVisits - before) / (items.size() / 2);
    EXPECT_LE(perRemoval, 2 * HeightBound(items.size()));
    EXPECT_EQ(CheckShape(), items.size() / 2);
}

} // namespace
