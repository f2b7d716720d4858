// The image chunk: its layout, round trips, other stored strides, and every
// prefix and damaged header refused without a crash or a leak.
#include <gtest/gtest.h>

#include "imagetest.h"
#include "support/allocwatch.h"

namespace {

class ImageChunkTest : public EngineTest
{
protected:
    Bytes Write(GeImage *image)
    {
        GeStream *stream = OpenWriter();
        EXPECT_EQ(GeImageStreamWrite(image, stream), image);
        return TakeWritten(stream);
    }

    GeImage *Read(const Bytes &bytes)
    {
        MemoryReader reader(bytes);
        if (!GeStreamFindChunk(reader.stream(), geID_IMAGE, nullptr, nullptr))
            return nullptr;
        return GeImageStreamRead(reader.stream());
    }

    // An image chunk with these struct fields and body bytes after them.
    Bytes Chunk(GeInt32 width, GeInt32 height, GeInt32 depth, GeInt32 stride, size_t bodyBytes)
    {
        Bytes bytes;
        PutHeader(&bytes, geID_IMAGE, (GeUInt32)(28 + bodyBytes));
        PutHeader(&bytes, geID_STRUCT, 16);
        for (GeInt32 v : {width, height, depth, stride})
            PutU32(&bytes, (GeUInt32)v);
        for (size_t i = 0; i < bodyBytes; i++)
            bytes.push_back((GeUInt8)i);
        return bytes;
    }
};

TEST_F(ImageChunkTest, FourBitImageCarriesItsPaddedRowsAndSixteenEntries)
{
    GeImage *image = MakeIndexed(5, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                 {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8)});
    EXPECT_EQ(GeImageStreamGetSize(image), 28u + 2 * 8 + 64);
    Bytes bytes = Write(image);
    ASSERT_EQ(bytes.size(), 12u + 28 + 16 + 64);
    Bytes header;
    PutHeader(&header, geID_IMAGE, 28 + 16 + 64);
    PutHeader(&header, geID_STRUCT, 16);
    for (GeUInt32 v : {5u, 2u, 4u, 8u})
        PutU32(&header, v);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    EXPECT_EQ(bytes[40], 1);
    EXPECT_EQ(bytes[48], 6);
    EXPECT_EQ(bytes[56], 1); // palette entry 0: red
    EXPECT_EQ(bytes[63], 8); // entry 1: alpha

    GeImage *back = Read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->depth, 4);
    EXPECT_EQ(Indices(back), Indices(image));
    EXPECT_EQ(back->palette[1], Rgba(5, 6, 7, 8));
    GeImageDestroy(back);
    GeImageDestroy(image);
}

TEST_F(ImageChunkTest, ThirtyTwoBitRoundTrip)
{
    GeImage *image = MakeImage32(3, 2, {Rgba(1, 2, 3, 4), Rgba(200, 100, 50, 25), Rgba(9, 9, 9)});
    GeImage *back = Read(Write(image));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->palette, nullptr);
    EXPECT_EQ(Pixels32(back), Pixels32(image));
    GeImageDestroy(back);
    GeImageDestroy(image);
}

TEST_F(ImageChunkTest, OtherStoredStridesAreReadRowByRow)
{
    // Width 3 at 8 bits: the image's stride is 4. Stored 3 (unpadded) and 6.
    for (GeInt32 stored : {3, 6})
    {
        SCOPED_TRACE(stored);
        GeImage *image = Read(Chunk(3, 2, 8, stored, 2 * stored + 1024));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->stride, 4);
        EXPECT_EQ(Indices(image),
                  (std::vector<GeUInt8>{0, 1, 2, (GeUInt8)stored, (GeUInt8)(stored + 1),
                                        (GeUInt8)(stored + 2)}));
        EXPECT_EQ(image->palette[0], Rgba(2 * stored, 2 * stored + 1, 2 * stored + 2,
                                          2 * stored + 3));
        GeImageDestroy(image);
    }
}

TEST_F(ImageChunkTest, BadHeadersAreRefused)
{
    struct Case
    {
        GeInt32 width, height, depth, stride;
    } cases[] = {{2, 2, 2, 4},  {2, 2, 16, 4},   {0, 2, 32, 8},      {2, 0, 32, 8},
                 {-2, 2, 32, 8}, {16385, 1, 8, 16388}, {1, 16385, 8, 4}, {3, 1, 32, 11},
                 {2, 2, 8, -4}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
        EXPECT_EQ(Read(Chunk(c.width, c.height, c.depth, c.stride, 4096)), nullptr);
    }
    // A struct chunk of another length.
    Bytes bytes = Chunk(1, 1, 32, 4, 4);
    PokeU32(&bytes, 16, 20);
    TakeError();
    EXPECT_EQ(Read(bytes), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
}

// A 40-byte stream claiming the largest picture: refused before the picture
// is made, as a size out of range when the chunk is as short as the stream,
// as the end of the stream when the chunk's length holds the picture.
TEST_F(ImageChunkTest, PicturesLargerThanTheStreamAllocateNothing)
{
    AllocationWatch watch;
    EXPECT_EQ(Read(Chunk(16384, 16384, 32, 65536, 0)), nullptr);
    EXPECT_LT(watch.Largest(), (size_t)1 << 20);
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
    Bytes cut = Chunk(16384, 16384, 32, 65536, 0);
    PokeU32(&cut, 4, 28u + (16384u << 16));
    EXPECT_EQ(Read(cut), nullptr);
    EXPECT_LT(watch.Largest(), (size_t)1 << 20);
    EXPECT_EQ(TakeError().errorCode, E_GE_ENDOFSTREAM);
}

TEST_F(ImageChunkTest, EveryPrefixIsRefused)
{
    GeImage *image = MakeIndexed(3, 2, 8, {1, 2, 3}, {Rgba(1, 2, 3)});
    Bytes bytes = Write(image);
    GeImageDestroy(image);
    for (size_t length = 0; length < bytes.size(); length++)
    {
        Bytes prefix(bytes.begin(), bytes.begin() + (long)length);
        EXPECT_EQ(Read(prefix), nullptr) << length;
    }
    GeImage *whole = Read(bytes);
    EXPECT_NE(whole, nullptr);
    GeImageDestroy(whole);
}

} // namespace
