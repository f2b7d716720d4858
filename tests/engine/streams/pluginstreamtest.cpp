// pluginstreamtest.cpp - the test object type and its two plugins.
#include "pluginstreamtest.h"

#include <cstring>

#include "plcore/gechunk.h"
#include "plcore/gepluginstream.h"

// TestObject sizes its storage from this registry's objectSize.
GePluginRegistry testObjectRegistry = GEPLUGINREGISTRYINIT(sizeof(GeUInt64));
PluginLog pluginLog;

namespace {

// Gives a plugin's area, found at the given byte offset into the object, as 32-bit words.
GeUInt32 *Words(const void *object, GeInt32 offset)
{
    return (GeUInt32 *)((GeUInt8 *)object + offset);
}

GeInt32 WordsSize(const void *object, GeInt32 offset, GeInt32)
{
    const GeUInt32 *words = Words(object, offset);
    // Two zero words report size 0, so nothing is written for them.
    return (words[0] || words[1]) ? 8 : 0;
}

GeStream *WordsWrite(GeStream *stream, GeInt32, const void *object, GeInt32 offset, GeInt32)
{
    // With shortWrite set, only 4 bytes are written although the size callback announced 8.
    GeUInt32 bytes = pluginLog.shortWrite ? 4 : 8;
    return GeStreamWriteInt32(stream, (const GeInt32 *)Words(object, offset), bytes);
}

GeStream *WordsRead(GeStream *stream, GeInt32, void *object, GeInt32 offset, GeInt32)
{
    pluginLog.reads++;
    // Reads 8 bytes regardless of the sub-chunk's declared length. The reader has to bound the
    // read.
    return GeStreamReadInt32(stream, (GeInt32 *)Words(object, offset), 8);
}

BOOL WordsAlways(void *, GeInt32, GeInt32)
{
    pluginLog.always++;
    // Counts each call and returns false when alwaysFails is set.
    return !pluginLog.alwaysFails;
}

GeInt32 WordsRights(void *, GeInt32, GeInt32, GeUInt32 extraData)
{
    pluginLog.lastRightsData = extraData;
    // Returns the extra data itself, so a caller passing 0 sees a failed rights call.
    return (GeInt32)extraData;
}

// This constructor serves both plugins: it zeroes the area, so a new object's words are 0 and
// WordsSize reports nothing to save.
void *ZeroArea(void *object, GeInt32 offset, GeInt32 size)
{
    memset((GeUInt8 *)object + offset, 0, (size_t)size);
    return object;
}

GeInt32 EmptySize(const void *, GeInt32, GeInt32)
{
    return 0;
}

GeStream *EmptyWrite(GeStream *, GeInt32, const void *, GeInt32, GeInt32)
{
    return nullptr; // never called: the plugin has nothing to save
}

// Counts the call but consumes no bytes.
GeStream *EmptyRead(GeStream *stream, GeInt32, void *, GeInt32, GeInt32)
{
    pluginLog.reads++;
    return stream;
}

} // namespace

TestObject::TestObject()
    : storage(((size_t)testObjectRegistry.objectSize + 7) / 8, 0)
{
    _gePluginRegistryInitObject(&testObjectRegistry, storage.data());
}

TestObject::~TestObject()
{
    _gePluginRegistryDeInitObject(&testObjectRegistry, storage.data());
}

void TestObject::SetWords(GeUInt32 first, GeUInt32 second)
{
    // The words plugin's offset is fetched from the registry on each call rather than stored.
    GeInt32 offset = _gePluginRegistryGetPluginOffset(&testObjectRegistry, wordsPluginID);
    Words(storage.data(), offset)[0] = first;
    Words(storage.data(), offset)[1] = second;
}

GeUInt32 TestObject::Word(int index) const
{
    GeInt32 offset = _gePluginRegistryGetPluginOffset(&testObjectRegistry, wordsPluginID);
    return Words(storage.data(), offset)[index];
}

void TestObjectTest::RegisterPlugins()
{
    RegisterTestObjectPlugins();
}

void RegisterTestObjectPlugins()
{
    // Clears the counters and failure flags left by an earlier test.
    pluginLog = PluginLog();
    // The words plugin gets 8 bytes and the empty plugin 4. Each plugin must be added before
    // stream callbacks attach to its ID, since attaching to an unknown ID returns -1.
    ASSERT_GE(_gePluginRegistryAddPlugin(&testObjectRegistry, 8, wordsPluginID, ZeroArea, nullptr,
                                         nullptr),
              0);
    ASSERT_GE(_gePluginRegistryAddPlugin(&testObjectRegistry, 4, emptyPluginID, ZeroArea, nullptr,
                                         nullptr),
              0);
    ASSERT_GE(_gePluginRegistryAddPluginStream(&testObjectRegistry, wordsPluginID, WordsRead,
                                               WordsWrite, WordsSize),
              0);
    ASSERT_GE(_gePluginRegistryAddPlgnStrmlwysCB(&testObjectRegistry, wordsPluginID, WordsAlways),
              0);
    ASSERT_GE(_gePluginRegistryAddPlgnStrmRightsCB(&testObjectRegistry, wordsPluginID,
                                                   WordsRights),
              0);
    ASSERT_GE(_gePluginRegistryAddPluginStream(&testObjectRegistry, emptyPluginID, EmptyRead,
                                               EmptyWrite, EmptySize),
              0);
}
