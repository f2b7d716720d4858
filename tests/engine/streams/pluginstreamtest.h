// pluginstreamtest.h - a small object type with its own plugin registry for
// the extension-chunk tests: a "words" plugin that saves two 32-bit words
// and an "empty" plugin that never has anything to save.
#ifndef TESTS_ENGINE_STREAMS_PLUGINSTREAMTEST_H
#define TESTS_ENGINE_STREAMS_PLUGINSTREAMTEST_H

#include <vector>

#include "plcore/geplugin.h"
#include "support/enginefixture.h"

extern GePluginRegistry testObjectRegistry;
constexpr GeUInt32 wordsPluginID = 0x0FF1;
constexpr GeUInt32 emptyPluginID = 0x0FF2;

// What the plugins' callbacks saw, and how they should misbehave.
struct PluginLog
{
    int reads = 0;
    int always = 0;
    GeUInt32 lastRightsData = 0;
    bool shortWrite = false;   // the words plugin writes 4 of its 8 bytes
    bool alwaysFails = false;
};
extern PluginLog pluginLog;

// An object of the test type, its plugin areas constructed.
class TestObject
{
public:
    TestObject();
    ~TestObject();
    TestObject(const TestObject &) = delete;
    TestObject &operator=(const TestObject &) = delete;

    void *data() { return storage.data(); }
    void SetWords(GeUInt32 first, GeUInt32 second);
    GeUInt32 Word(int index) const;

private:
    std::vector<GeUInt64> storage;
};

// Registers both plugins with their stream callbacks; between engine init
// and open.
void RegisterTestObjectPlugins();

// Registers both plugins with their stream callbacks before the engine opens.
class TestObjectTest : public EngineTest
{
protected:
    void RegisterPlugins() override;
};

#endif
