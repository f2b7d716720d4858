// The debug channel: report text format, handler installation and its
// banner, the absolute-path test and the local time text.
#include <gtest/gtest.h>

#include <string>

#include "support/enginefixture.h"

namespace {

class DebugTest : public EngineTest
{
};

TEST_F(DebugTest, ReportsCarryFileLineTypeFunctionAndMessage)
{
    struct Case
    {
        GeDebugMessageType type;
        const char *typeName;
    };
    // Each type is paired with the name it must take in the report text.
    const Case cases[] = {{geDEBUGMESSAGETYPEASSERT, "ASSERT"},
                          {geDEBUGMESSAGETYPEERROR, "ERROR"},
                          {geDEBUGMESSAGETYPEMESSAGE, "MESSAGE"},
                          {geDEBUGMESSAGETYPETRACE, "TRACE"}};
    for (const Case &c : cases)
    {
        // The captured reports are cleared each round, so index 0 holds this case's report.
        reports.Clear();
        _geDebugReport(c.type, "src/thing.cpp", 42, "GeThingDo", "size >= 0");
        ASSERT_EQ(reports.All().size(), 1u);
        EXPECT_EQ(reports.All()[0].type, c.type);
        // The text takes the form file(line): TYPE: function: message.
        EXPECT_EQ(reports.All()[0].text,
                  std::string("src/thing.cpp(42): ") + c.typeName + ": GeThingDo: size >= 0");
    }
}

TEST_F(DebugTest, UnknownTypeIsReportedAsInvalidTypeWithTheTypePassedThrough)
{
    // 9 is none of the known types. The type still reaches the handler unchanged, but the whole
    // text becomes "Invalid Type".
    _geDebugReport((GeDebugMessageType)9, "f.cpp", 1, "F", "text");
    ASSERT_EQ(reports.All().size(), 1u);
    EXPECT_EQ(reports.All()[0].type, (GeDebugMessageType)9);
    EXPECT_EQ(reports.All()[0].text, "Invalid Type");
}

TEST_F(DebugTest, LongReportIsTruncatedInsideItsBuffer)
{
    // 2000 characters overflow the report buffer.
    std::string longName(2000, 'x');
    _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, "f.cpp", 7, "F", longName.c_str());
    ASSERT_EQ(reports.All().size(), 1u);
    const std::string &text = reports.All()[0].text;
    // Truncation keeps one byte of the buffer for the terminator.
    EXPECT_EQ(text.size(), (size_t)geDEBUGREPORTBUFFERSIZE - 1);
    // The prefix is 20 characters, so the head of the report survives truncation intact.
    EXPECT_EQ(text.substr(0, 20), "f.cpp(7): MESSAGE: F");
}

TEST_F(DebugTest, MacrosNameTheCallingFunctionAndTheCondition)
{
    int size = -1;
    // The condition fails, so an assert report is made whose message is the condition's source
    // text.
    GEASSERT(size >= 0);
    GEMESSAGE("entry 0x%X was not previously allocated", 0xABCu);
    // This assertion holds, so it adds nothing to the two reports counted below.
    GEASSERT(size < 0); // holds: no report
    ASSERT_EQ(reports.All().size(), 2u);
    EXPECT_EQ(reports.All()[0].type, geDEBUGMESSAGETYPEASSERT);
    EXPECT_EQ(reports.All()[0].message, "size >= 0");
    // A TEST_F body runs inside the generated TestBody method, so that is the function name the
    // macro records.
    EXPECT_EQ(reports.All()[0].function, "TestBody");
    EXPECT_EQ(reports.All()[0].file, __FILE__);
    EXPECT_EQ(reports.All()[1].message, "entry 0xABC was not previously allocated");
}

// The texts are kept in a global because a handler is a plain function pointer with no room for
// context.
std::vector<std::string> bannerTexts;
void BannerHandler(GeDebugMessageType type, const GeChar *text)
{
    EXPECT_EQ(type, geDEBUGMESSAGETYPEMESSAGE);
    bannerTexts.push_back(text);
}
void OtherHandler(GeDebugMessageType, const GeChar *) {}

TEST_F(DebugTest, InstallingAHandlerSendsTheBannerBetweenBlanksWithAMatchingDashLine)
{
    bannerTexts.clear();
    GeDebugHandler capture = GESRCGLOBAL(debugHandler);
    // Installing returns the previous handler and sends the banner to the new one as four MESSAGE
    // texts.
    EXPECT_EQ(GeDebugSetHandler(BannerHandler), capture);
    ASSERT_EQ(bannerTexts.size(), 4u);
    EXPECT_EQ(bannerTexts[0], " ");
    EXPECT_FALSE(bannerTexts[1].empty());
    // The dash line is exactly as long as the banner text above it.
    EXPECT_EQ(bannerTexts[2], std::string(bannerTexts[1].size(), '-'));
    EXPECT_EQ(bannerTexts[3], " ");

    // The same handler again, or NULL: nothing printed, the handler stays.
    bannerTexts.clear();
    EXPECT_EQ(GeDebugSetHandler(BannerHandler), BannerHandler);
    // Null does not replace the handler; the call returns the one already in place.
    EXPECT_EQ(GeDebugSetHandler(nullptr), BannerHandler);
    EXPECT_TRUE(bannerTexts.empty());
    EXPECT_EQ(GESRCGLOBAL(debugHandler), BannerHandler);

    EXPECT_EQ(GeDebugSetHandler(OtherHandler), BannerHandler);
    // The handler is restored by assignment, because installing it through GeDebugSetHandler would
    // send another banner.
    GESRCGLOBAL(debugHandler) = capture;
}

TEST_F(DebugTest, TraceStateIsStoredAndResetByTheDebugModule)
{
    EXPECT_EQ(GeDebugSetTraceState(5), 5);
    EXPECT_EQ(GESRCGLOBAL(traceState), 5);
    // Reopening the debug module resets the trace state to 0.
    _geDebugOpen();
    EXPECT_EQ(GESRCGLOBAL(traceState), 0);
}

TEST(OsPathTest, AbsolutePathsStartWithADriveLetterOrASeparator)
{
    struct Case
    {
        const char *path;
        BOOL absolute;
    };
    // '@' and '[' lie just outside 'A' to 'Z' in ASCII, so they probe the edges of the
    // drive-letter range. Lower case is accepted too.
    const Case cases[] = {{"C:\\Image\\a.png", TRUE}, {"z:file", TRUE},
                          {"\\Image", TRUE},          {"1:file", FALSE},
                          {"/usr/share", TRUE},       {"./Image/Textures/", FALSE},
                          {"Image", FALSE},           {"", FALSE},
                          {"@:x", FALSE},             {"[:x", FALSE}};
    for (const Case &c : cases)
        EXPECT_EQ(_geOsPathIsAbsolute(c.path), c.absolute) << c.path;
}

TEST(OsTimeTest, TimeTextNeedsRoomForTwentyFiveCharactersAndTheTerminator)
{
    char buffer[64];
    // 25 bytes leave no room for the terminator after 25 characters, so the call returns null. 26
    // is the smallest size accepted.
    EXPECT_EQ(_geOsGetTimeString(buffer, 25), nullptr);
    EXPECT_EQ(_geOsGetTimeString(buffer, 1), nullptr);
    ASSERT_EQ(_geOsGetTimeString(buffer, 26), buffer);
    std::string text(buffer);
    ASSERT_EQ(text.size(), 25u);
    // The newline is part of the 25 characters.
    EXPECT_EQ(text[24], '\n');
    EXPECT_EQ(text[3], ' ');
    EXPECT_EQ(text[13], ':');
}

} // namespace
