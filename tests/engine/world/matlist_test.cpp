// matlist_test.cpp - material lists: growth, copies, searches and the
// references their slots hold.
#include <gtest/gtest.h>

#include "support/failalloc.h"
#include "support/streamtest.h"
#include "worldtest.h"
#include "world/bamatlst.h"

namespace {

// Each test starts with an initialized empty list and two materials holding the creator's
// reference. TearDown releases the list's slots before destroying a and b.
class MaterialListTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        a = MakeMaterial(1, 0, 0);
        b = MakeMaterial(0, 1, 0);
        _gpMaterialListInitialize(&list);
    }
    void TearDown() override
    {
        _gpMaterialListDeinitialize(&list);
        GpMaterialDestroy(a);
        GpMaterialDestroy(b);
        WorldTest::TearDown();
    }

    GpMaterial *a = nullptr;
    GpMaterial *b = nullptr;
    GpMaterialList list;
};

TEST_F(MaterialListTest, AppendingGrowsByTwentySlots)
{
    // Append returns the new slot's index. The first append allocates 20 slots.
    EXPECT_EQ(_gpMaterialListAppendMaterial(&list, a), 0);
    EXPECT_EQ(list.space, 20);
    for (int i = 1; i < 20; i++)
        _gpMaterialListAppendMaterial(&list, a);
    EXPECT_EQ(list.space, 20);
    // The 21st append grows the array by another 20 slots, to 40, and returns index 20.
    EXPECT_EQ(_gpMaterialListAppendMaterial(&list, b), 20);
    EXPECT_EQ(list.space, 40);
    EXPECT_EQ(list.numMaterials, 21);
    // The creator's reference plus one per slot holding a: 1 + 20 = 21.
    EXPECT_EQ(RefCount(a), 21);
    EXPECT_EQ(_gpMaterialListGetMaterial(&list, 20), b);
}

TEST_F(MaterialListTest, FindingGivesTheLastSlotHoldingTheMaterial)
{
    EXPECT_EQ(_gpMaterialListFindMaterialIndex(&list, a), -1);
    _gpMaterialListAppendMaterial(&list, a);
    _gpMaterialListAppendMaterial(&list, b);
    _gpMaterialListAppendMaterial(&list, a);
    // a sits in slots 0 and 2, and the search returns 2, the later one.
    EXPECT_EQ(_gpMaterialListFindMaterialIndex(&list, a), 2);
    EXPECT_EQ(_gpMaterialListFindMaterialIndex(&list, b), 1);
}

TEST_F(MaterialListTest, ACopyHoldsItsOwnReferences)
{
    _gpMaterialListAppendMaterial(&list, a);
    _gpMaterialListAppendMaterial(&list, b);
    GpMaterialList copy;
    // The copy takes one reference per slot, so b goes from 2 (creator and list) to 3. Its space
    // follows the source's 20.
    ASSERT_EQ(_gpMaterialListCopy(&copy, &list), &copy);
    EXPECT_EQ(copy.numMaterials, 2);
    EXPECT_EQ(copy.space, 20);
    EXPECT_EQ(copy.materials[1], b);
    EXPECT_EQ(RefCount(b), 3);
    // Deinitialize releases the copy's references and leaves materials null and space 0.
    _gpMaterialListDeinitialize(&copy);
    EXPECT_EQ(RefCount(b), 2);
    EXPECT_EQ(copy.materials, nullptr);
    EXPECT_EQ(copy.space, 0);

    GpMaterialList empty, emptyCopy;
    _gpMaterialListInitialize(&empty);
    // An empty source copies without allocating an array.
    ASSERT_EQ(_gpMaterialListCopy(&emptyCopy, &empty), &emptyCopy);
    EXPECT_EQ(emptyCopy.materials, nullptr);
}

TEST_F(MaterialListTest, AFailedCopyKeepsTheCountsWithoutAnArray)
{
    _gpMaterialListAppendMaterial(&list, a);
    GpMaterialList copy;
    {
        FailingAllocations failing(0);
        EXPECT_EQ(_gpMaterialListCopy(&copy, &list), nullptr);
    }
    // The failed copy keeps the count but has no array. Deinitializing it still works and releases
    // nothing, so a stays at 2.
    EXPECT_EQ(copy.numMaterials, 1);
    EXPECT_EQ(copy.materials, nullptr);
    EXPECT_EQ(_gpMaterialListDeinitialize(&copy), &copy);
    EXPECT_EQ(RefCount(a), 2);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_NOMEM));
}

TEST_F(MaterialListTest, AnAppendThatCannotGrowLeavesTheListAsItWas)
{
    for (int i = 0; i < 20; i++)
        _gpMaterialListAppendMaterial(&list, a);
    {
        FailingAllocations failing(0);
        // The list is full at 20 slots and growing fails, so the append returns -1 and b gains no
        // reference.
        EXPECT_EQ(_gpMaterialListAppendMaterial(&list, b), -1);
    }
    EXPECT_EQ(list.numMaterials, 20);
    EXPECT_EQ(list.space, 20);
    EXPECT_EQ(RefCount(b), 1);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_NOMEM));
}

// A slot is a reference: a material whose count is full takes no slot, and
// a copy that cannot reference every material is not made.
TEST_F(MaterialListTest, AMaterialWhoseCountIsFullTakesNoSlot)
{
    _gpMaterialListAppendMaterial(&list, b);
    _gpMaterialListAppendMaterial(&list, a);
    a->refCount = gpMATERIALMAXREFCOUNT;
    // a's count is at its limit, so it can take no slot: -1 with E_GE_RANGE.
    EXPECT_EQ(_gpMaterialListAppendMaterial(&list, a), -1);
    EXPECT_EQ(list.numMaterials, 2);
    GpMaterialList copy;
    // The copy references b first, then fails on a. It releases b's reference again and keeps no
    // array.
    EXPECT_EQ(_gpMaterialListCopy(&copy, &list), nullptr);
    EXPECT_EQ(copy.materials, nullptr);
    EXPECT_EQ(RefCount(b), 2) << "the reference the copy took is released";
    EXPECT_EQ(RefCount(a), gpMATERIALMAXREFCOUNT);
    // Resets a to the creator's and the list's references so teardown can free it.
    a->refCount = 2;
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
}

TEST_F(MaterialListTest, SetSizeOnlyGrows)
{
    ASSERT_EQ(_gpMaterialListSetSize(&list, 5), &list);
    EXPECT_EQ(list.space, 5);
    // A smaller size leaves space at 5. Neither call adds materials.
    ASSERT_EQ(_gpMaterialListSetSize(&list, 3), &list);
    EXPECT_EQ(list.space, 5);
    EXPECT_EQ(list.numMaterials, 0);
}

TEST_F(MaterialListTest, OutOfRangeSlotsAreReportedNotRead)
{
    _gpMaterialListAppendMaterial(&list, a);
    EXPECT_EQ(_gpMaterialListGetMaterial(&list, 1), nullptr);
    EXPECT_EQ(_gpMaterialListGetMaterial(&list, -1), nullptr);
    // Index 1 past the only material, index -1 and a null material each produce one report, three
    // in all.
    EXPECT_EQ(_gpMaterialListAppendMaterial(&list, nullptr), -1);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).size(), 3u);
}

} // namespace
