// Plugin data in extension chunks: the chunk an object's plugins write,
// reading it back into another object, sub-chunks of plugins that are not
// attached, read callbacks that stop short or run over, damaged lengths,
// skipping, and the rights callback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plcore/gepluginstream.h"
#include "pluginstreamtest.h"
#include "support/streamtest.h"

namespace {

class PluginStreamTest : public TestObjectTest
{
};

TEST_F(PluginStreamTest, ObjectWithoutPluginDataWritesABareExtension)
{
    // No plugin data has been set, so both words are still zero, the words plugin's size callback
    // reports 0, and no sub-chunk is written.
    TestObject object;
    GeStream *writer = OpenWriter();
    ASSERT_EQ(_gePluginRegistryWriteDataChunks(&testObjectRegistry, writer, object.data()),
              &testObjectRegistry);
    // Only a twelve-byte extension header is written: the type word first, a zero length, then the
    // header's last four bytes.
    Bytes expected = {0x03, 0, 0, 0, 0, 0, 0, 0, 0x2D, 0x00, 0x02, 0x1C};
    Bytes bytes = TakeWritten(writer);
    EXPECT_EQ(bytes, expected);

    MemoryReader reader(bytes);
    TestObject target;
    ASSERT_EQ(_gePluginRegistryReadDataChunks(&testObjectRegistry, reader.stream(),
                                              target.data()),
              &testObjectRegistry);
    // No sub-chunk means no read callback runs. The always callback still runs once for the
    // extension.
    EXPECT_EQ(pluginLog.reads, 0);
    EXPECT_EQ(pluginLog.always, 1);
}

TEST_F(PluginStreamTest, PluginDataRoundTrips)
{
    TestObject object;
    object.SetWords(0x01020304, 0x05060708);
    // The size counts one 12-byte sub-chunk header plus the 8 bytes that WordsSize reports for
    // nonzero words.
    EXPECT_EQ(_gePluginRegistryGetSize(&testObjectRegistry, object.data()), 12 + 8);

    GeStream *writer = OpenWriter();
    ASSERT_NE(_gePluginRegistryWriteDataChunks(&testObjectRegistry, writer, object.data()),
              nullptr);
    Bytes bytes = TakeWritten(writer);
    Bytes expected;
    // The extension's length of 20 covers the sub-chunk header (12) and its two words (8).
    PutHeader(&expected, geID_EXTENSION, 20);
    PutHeader(&expected, wordsPluginID, 8);
    PutU32(&expected, 0x01020304);
    PutU32(&expected, 0x05060708);
    EXPECT_EQ(bytes, expected);

    MemoryReader reader(bytes);
    TestObject target;
    ASSERT_NE(_gePluginRegistryReadDataChunks(&testObjectRegistry, reader.stream(),
                                              target.data()),
              nullptr);
    EXPECT_EQ(target.Word(0), 0x01020304u);
    EXPECT_EQ(target.Word(1), 0x05060708u);
    EXPECT_EQ(pluginLog.always, 1);
}

TEST_F(PluginStreamTest, DataOfUnattachedPluginsIsSkipped)
{
    Bytes bytes;
    // The extension covers both sub-chunks: 12 + 5 for the unregistered ID 0x0120 and 12 + 8 for
    // the words plugin. The struct header after it lies outside the extension.
    PutHeader(&bytes, geID_EXTENSION, 12 + 5 + 12 + 8);
    PutHeader(&bytes, 0x0120, 5);
    PutBytes(&bytes, "skip!");
    PutHeader(&bytes, wordsPluginID, 8);
    PutU32(&bytes, 11);
    PutU32(&bytes, 22);
    PutHeader(&bytes, geID_STRUCT, 0);
    MemoryReader reader(bytes);
    TestObject target;

    ASSERT_NE(_gePluginRegistryReadDataChunks(&testObjectRegistry, reader.stream(),
                                              target.data()),
              nullptr);
    // The unattached data is reported as a plain message, not an error, and reading goes on to the
    // next sub-chunk.
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "ReadSubChunk",
                            "Plugin [Vendor ID 0x1, Object ID 0x20] data found but not "
                            "attached. Data will be skipped and not read. "));
    EXPECT_EQ(target.Word(0), 11u);
    EXPECT_EQ(target.Word(1), 22u);
    // After the read, the stream stands just past the extension, so the following struct chunk is
    // the next one found.
    EXPECT_TRUE(GeStreamFindChunk(reader.stream(), geID_STRUCT, nullptr, nullptr));
}

TEST_F(PluginStreamTest, ReadCallbackIsHeldToItsSubChunk)
{
    struct Case
    {
        GeUInt32 bodyLength;     // the sub-chunk's length (the plugin reads 8)
        bool succeeds;
    };
    // A longer body is partly unread and skipped; a shorter one is overrun.
    const Case cases[] = {{8, true}, {12, true}, {4, false}};
    // WordsRead always asks for 8 bytes, whatever length the sub-chunk declares.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "body " << c.bodyLength);
        Bytes bytes;
        // The extension is sized to hold exactly one sub-chunk of the given body length.
        PutHeader(&bytes, geID_EXTENSION, 12 + c.bodyLength);
        PutHeader(&bytes, wordsPluginID, c.bodyLength);
        // The body is written in 4-byte steps with values 100, 104, and so on: one word for a
        // 4-byte body, three for a 12-byte one.
        for (GeUInt32 i = 0; i < c.bodyLength; i += 4)
            PutU32(&bytes, 100 + i);
        // With a 4-byte body, the plugin's 8-byte read would run on into these headers. The bytes
        // exist, so the failure expected below is E_GE_RANGE from the sub-chunk bound, not the
        // stream ending.
        PutHeader(&bytes, geID_STRUCT, 0);
        PutHeader(&bytes, geID_STRUCT, 0);
        MemoryReader reader(bytes);
        TestObject target;

        GePluginRegistry *result =
            _gePluginRegistryReadDataChunks(&testObjectRegistry, reader.stream(), target.data());
        EXPECT_EQ(result != nullptr, c.succeeds);
        // Success also requires the unread tail of a 12-byte body to be skipped, leaving the
        // stream at the struct header.
        if (c.succeeds)
            EXPECT_TRUE(GeStreamFindChunk(reader.stream(), geID_STRUCT, nullptr, nullptr));
        else
            EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    }
}

TEST_F(PluginStreamTest, SubChunksMustFitTheExtension)
{
    struct Case
    {
        const char *what;
        GeUInt32 extensionLength;
        GeUInt32 subLength;
    };
    // These cases are a sub-chunk 1 byte longer than the 8 left after its header, an extension too
    // short for a 12-byte header, and lengths whose sum with 12 exceeds 2^32.
    const Case cases[] = {
        {"sub-chunk longer than the extension", 12 + 8, 9},
        {"extension shorter than a header", 8, 0},
        {"sub-chunk length near 2^32", 12 + 8, 0xFFFFFFF8u},
        {"extension length near 2^32", 0xFFFFFFFFu, 8},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        PutHeader(&bytes, geID_EXTENSION, c.extensionLength);
        PutHeader(&bytes, wordsPluginID, c.subLength);
        PutU32(&bytes, 1);
        PutU32(&bytes, 2);
        MemoryReader reader(bytes);
        TestObject target;
        EXPECT_EQ(_gePluginRegistryReadDataChunks(&testObjectRegistry, reader.stream(),
                                                  target.data()),
                  nullptr);
        // TakeError takes the error left by the failed read before the next call is made.
        TakeError();
        // A fresh reader over the same bytes checks that skipping refuses them too.
        MemoryReader again(bytes);
        EXPECT_EQ(_gePluginRegistrySkipDataChunks(&testObjectRegistry, again.stream()), nullptr);
        TakeError();
    }
}

TEST_F(PluginStreamTest, SkipLeavesTheStreamAfterTheExtension)
{
    TestObject object;
    object.SetWords(1, 2);
    GeStream *writer = OpenWriter();
    ASSERT_NE(_gePluginRegistryWriteDataChunks(&testObjectRegistry, writer, object.data()),
              nullptr);
    // A zero-length struct header follows the extension and marks where skipping must stop.
    ASSERT_NE(GeStreamWriteChunkHeader(writer, geID_STRUCT, 0), nullptr);
    Bytes bytes = TakeWritten(writer);

    MemoryReader reader(bytes);
    EXPECT_EQ(_gePluginRegistrySkipDataChunks(&testObjectRegistry, reader.stream()),
              &testObjectRegistry);
    // Skipping does not call read callbacks. The 12 bytes left are exactly the struct header, so
    // the whole extension and nothing more was consumed.
    EXPECT_EQ(pluginLog.reads, 0);
    EXPECT_EQ(reader.Remaining(), 12u);
}

TEST_F(PluginStreamTest, WriterMustWriteWhatItAnnounced)
{
    TestObject object;
    object.SetWords(1, 2);
    // The words plugin now writes 4 of the 8 bytes its size callback announced.
    pluginLog.shortWrite = true;
    GeStream *writer = OpenWriter();
    EXPECT_EQ(_gePluginRegistryWriteDataChunks(&testObjectRegistry, writer, object.data()),
              nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_WRITE));
    // The writer's partial output is taken here as well.
    TakeWritten(writer);
}

TEST_F(PluginStreamTest, AlwaysCallbackFailureFailsTheRead)
{
    Bytes bytes;
    // An extension with no sub-chunks still runs the always callback, and its false return fails
    // the whole read.
    PutHeader(&bytes, geID_EXTENSION, 0);
    MemoryReader reader(bytes);
    TestObject target;
    pluginLog.alwaysFails = true;
    EXPECT_EQ(_gePluginRegistryReadDataChunks(&testObjectRegistry, reader.stream(),
                                              target.data()),
              nullptr);
}

TEST_F(PluginStreamTest, Rights)
{
    TestObject object;
    // WordsRights returns its extra data, so 5 counts as success and 0 counts as failure. The
    // empty plugin has no rights callback, and 0x7777 is not registered.
    EXPECT_EQ(_gePluginRegistryInvokeRights(&testObjectRegistry, wordsPluginID, object.data(), 5),
              &testObjectRegistry);
    EXPECT_EQ(pluginLog.lastRightsData, 5u);
    EXPECT_EQ(_gePluginRegistryInvokeRights(&testObjectRegistry, wordsPluginID, object.data(), 0),
              nullptr);
    EXPECT_EQ(_gePluginRegistryInvokeRights(&testObjectRegistry, emptyPluginID, object.data(), 5),
              nullptr);
    EXPECT_EQ(_gePluginRegistryInvokeRights(&testObjectRegistry, 0x7777, object.data(), 5),
              nullptr);
}

TEST_F(PluginStreamTest, AttachingToAnUnknownPluginFails)
{
    // Each attach call returns -1 for a plugin ID that was never added.
    EXPECT_EQ(_gePluginRegistryAddPluginStream(&testObjectRegistry, 0x7777, nullptr, nullptr,
                                               nullptr),
              -1);
    EXPECT_EQ(_gePluginRegistryAddPlgnStrmlwysCB(&testObjectRegistry, 0x7777, nullptr), -1);
    EXPECT_EQ(_gePluginRegistryAddPlgnStrmRightsCB(&testObjectRegistry, 0x7777, nullptr), -1);
}

} // namespace
