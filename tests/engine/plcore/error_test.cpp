// The pending error (set once, read and cleared) and the texts of the common
// and the core error codes.
#include <gtest/gtest.h>

#include <string>

#include "support/enginefixture.h"

namespace {

class ErrorTest : public EngineTest
{
};

// Each test here starts from the shared engine fixture, whose reports capture and TakeError helper
// the checks use to read what the engine recorded.
TEST_F(ErrorTest, FirstErrorStaysUntilReadAndReadingEmptiesTheSlot)
{
    GeError first = {1, E_GE_SYSTEMREQUEST};
    GeError second = {0, E_GE_NOMEM};
    // GeErrorSet hands back the error it was given when it stores it, which lets a caller set and
    // return in one expression.
    EXPECT_EQ(GeErrorSet(&first), &first);
    // The slot already holds the first error, so this one is not kept: the read below still yields
    // plugin 1.
    GeErrorSet(&second);
    GeError read;
    EXPECT_EQ(GeErrorGet(&read), &read);
    EXPECT_EQ(read.pluginID, 1);
    EXPECT_EQ(read.errorCode, 24);
    // The first read emptied the slot, so a second read gives plugin 0 and the code 0x80000000
    // that an empty slot reads as.
    GeErrorGet(&read);
    EXPECT_EQ(read.pluginID, 0);
    EXPECT_EQ(read.errorCode, (GeInt32)0x80000000);
}

// A code with the top bit set belongs to the common table: 0x80000016 is read back as E_GE_NULLP,
// and the plugin ID 1 it was set with is replaced by 0.
TEST_F(ErrorTest, CommonCodesAreStoredWithoutAPluginID)
{
    GeError error = {1, (GeInt32)0x80000016};
    GeErrorSet(&error);
    GeError read = TakeError();
    EXPECT_EQ(read.pluginID, 0);
    EXPECT_EQ(read.errorCode, E_GE_NULLP);
}

// Each call with a null pointer returns null and raises one assert whose text is "code", so two
// asserts are expected.
TEST_F(ErrorTest, NullArgumentsAreAssertedAndRefused)
{
    EXPECT_EQ(GeErrorSet(nullptr), nullptr);
    EXPECT_EQ(GeErrorGet(nullptr), nullptr);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT),
              (std::vector<std::string>{"code", "code"}));
}

TEST_F(ErrorTest, CommonTexts)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // Each formatter call takes the code and then printf-style arguments for that code's text,
    // e.g. E_GE_NOMEM with 4096 gives "Unable to allocate 4096 bytes of memory". The overlap text
    // builds its pointer part with _geDebugPrintf("%p") so it matches however the platform prints
    // a null pointer.
    const Case cases[] = {
        {_geErrorFormatMessage(E_GE_NOERROR), "E_GE_NOERROR : No Error"},
        {_geErrorFormatMessage(E_GE_NOMEM, 4096), "E_GE_NOMEM : Unable to allocate 4096 bytes of memory"},
        {_geErrorFormatMessage(E_GE_BADOPEN, "a.dff"), "E_GE_BADOPEN : Error opening the file a.dff"},
        {_geErrorFormatMessage(E_GE_READ), "E_GE_READ : Read error on stream"},
        {_geErrorFormatMessage(E_GE_STRING_TRUNCATION, "name", 8, 8, 'x'),
         "E_GE_STRING_TRUNCATION : strlen(name) >= 8; truncating at character #8  == x"},
        {_geErrorFormatMessage(E_GX_MESHES_RANGES_OVERLAP, (void *)nullptr, "geo"),
         std::string("E_GX_MESHES_RANGES_OVERLAP : \n    Geometry is in an invalid format for "
                     "GxPipeline rendering.\n    There may be visible artifacts and/or "
                     "decreased performance.\n    Use GpGeometrySortByMaterial.\n    [stream ") +
             _geDebugPrintf("%p", (void *)nullptr) + " type geo]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST_F(ErrorTest, CoreTexts)
{
    // Core codes use _geErrorFormatModuleMessage; the request code is printed in hex, so 18
    // appears as 0x12.
    EXPECT_STREQ(_geErrorFormatModuleMessage(E_GE_SYSTEMREQUEST, 18),
                 "E_GE_SYSTEMREQUEST : A system request call has failed, request code : 0x12");
    EXPECT_STREQ(_geErrorFormatModuleMessage(E_GE_READTEXMASK, "tree", "treem"),
                 "E_GE_READTEXMASK : Unable to read Texture tree / Mask treem");
    EXPECT_STREQ(_geErrorFormatModuleMessage(E_GE_BADWINDOW),
                 "E_GE_BADWINDOW : Invalid view window dimensions supplied");
    // Five arguments fill one text; the long 3L is printed as the output number "#3".
    EXPECT_STREQ(_geErrorFormatModuleMessage(E_GX_DEP_DEPENDENCIESMISMATCH, "c", "n1", "n2", 3L, "o"),
                 "E_GX_DEP_DEPENDENCIESMISMATCH : \n*** dependencies cannot be satisfied.\n"
                 "*** gxCLREQ_REQUIRED on cluster c, originating\n"
                 "*** with node n1, not serviced by a gxCLVALID_VALID -\n"
                 "*** blocked at node n2, output #3 (\"o\").");
    EXPECT_STREQ(_geErrorFormatModuleMessage(E_GX_UNSATISFIED_REQUIREMENTS, "uv"),
                 "E_GX_UNSATISFIED_REQUIREMENTS : Cannot send packet between pipelines, "
                 "requirements not satisfied. Cluster 'uv' is missing");
}

TEST_F(ErrorTest, CodesOutsideTheTablesGetATextOfTheirOwn)
{
    // An unknown module code is printed as a full 32-bit hex value (55 gives 0x37, -1 gives
    // 0xffffffff), while the common formatter shows 0x80000040 without its top bit, as 0x40.
    EXPECT_STREQ(_geErrorFormatModuleMessage(55), "Unknown error code : 0x37");
    EXPECT_STREQ(_geErrorFormatModuleMessage(-1), "Unknown error code : 0xffffffff");
    EXPECT_STREQ(_geErrorFormatMessage((GeInt32)0x80000040), "Unknown error code : 0x40");
}

TEST_F(ErrorTest, LongArgumentsAreTruncatedAndTerminated)
{
    std::string path(5000, 'p');
    std::string text = _geErrorFormatMessage(E_GE_BADOPEN, path.c_str());
    // The 5000-character path does not fit: the text is cut to geDEBUGTEXTBUFFERSIZE - 1
    // characters and still ends in a terminator. The 43-character prefix is the 38-character
    // message head plus 5 characters of the path.
    EXPECT_EQ(text.size(), (size_t)geDEBUGTEXTBUFFERSIZE - 1);
    EXPECT_EQ(text.substr(0, 43), "E_GE_BADOPEN : Error opening the file ppppp");
    text = _geErrorFormatModuleMessage(E_GE_STREAMOPEN, path.c_str());
    EXPECT_EQ(text.size(), (size_t)geDEBUGTEXTBUFFERSIZE - 1);
}

// Static buffer, so the pointer WorldFormatter returns stays valid after it returns; each call
// overwrites it.
GeChar worldText[64];
// Formatter for module 2's own codes: it ignores any extra arguments and writes "E_WORLD_<code> :
// world text".
const GeChar *WorldFormatter(GeInt32 code, ...)
{
    snprintf(worldText, sizeof(worldText), "E_WORLD_%d : world text", (int)code);
    return worldText;
}

TEST_F(ErrorTest, ErrorMacrosRecordAndReportInOneStep)
{
    // E_GE_NOMEM is a common code, so it is stored with plugin 0, and GEERROR also reports its
    // text as an error attributed to the calling function, TestBody.
    GEERROR(E_GE_NOMEM, 64);
    GeError error = TakeError();
    EXPECT_EQ(error.pluginID, 0);
    EXPECT_EQ(error.errorCode, E_GE_NOMEM);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "TestBody",
                            "E_GE_NOMEM : Unable to allocate 64 bytes of memory"));

    // E_GE_STREAMOPEN is a core code and is stored under geCOREPLUGINID.
    GEERROR(E_GE_STREAMOPEN, "x.bsp");
    error = TakeError();
    EXPECT_EQ(error.pluginID, geCOREPLUGINID);
    EXPECT_EQ(error.errorCode, E_GE_STREAMOPEN);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "TestBody",
                            "E_GE_STREAMOPEN : Unable to open stream : x.bsp"));

    // A module with codes of its own; common codes still use the common table.
    GEMODULEERROR(2, WorldFormatter, 7);
    // The slot still holds code 7 from the call above, so this error is reported but not stored;
    // its text comes from the common table, not from WorldFormatter.
    GEMODULEERROR(2, WorldFormatter, E_GE_READ);
    error = TakeError();
    EXPECT_EQ(error.pluginID, 2);
    EXPECT_EQ(error.errorCode, 7);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR).back(), "E_GE_READ : Read error on stream");
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEERROR, "TestBody", "E_WORLD_7 : world text"));
}

TEST(ErrorModuleTest, EachStartBeginsWithAnEmptySlot)
{
    ScopedNullDriver driver;
    ReportCapture reports;
    // The phases run in order Init, Open, Start, and later Stop, Close, Term. Each must succeed
    // for the slot checks between them to hold.
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    GeEngineOpenParams params = {nullptr};
    ASSERT_TRUE(GeEngineOpen(&params));
    GEERROR(E_GE_NOMEM, 1); // before start: kept in the slot of the closed module
    ASSERT_TRUE(GeEngineStart());
    // Start gives the error module a fresh slot, so the error recorded before start is not seen
    // here.
    EXPECT_EQ(TakeError().errorCode, E_GE_NOERROR);
    GEERROR(E_GE_RANGE);
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
    ASSERT_TRUE(GeEngineStop());
    EXPECT_EQ(TakeError().errorCode, E_GE_NOMEM) << "the closed module's slot is kept";
    ASSERT_TRUE(GeEngineClose());
    ASSERT_TRUE(GeEngineTerm());
}

// Switches OpenThatMayFail between success and failure from one GeEngineStart to the next.
bool failModuleOpen = false;

// On failure it records E_GE_NOMEM and returns null, which makes GeEngineStart return false; on
// success it returns the instance unchanged.
void *OpenThatMayFail(void *instance, GeInt32, GeInt32)
{
    if (!failModuleOpen)
        return instance;
    GEERROR(E_GE_NOMEM, 64);
    return nullptr;
}

// Records E_GE_RANGE every time the module closes, so each stop leaves an error pending.
void *CloseWithError(void *instance, GeInt32, GeInt32)
{
    GEERROR(E_GE_RANGE);
    return instance;
}

TEST(ErrorModuleTest, AnErrorPendingWhenTheModuleClosesCanStillBeRead)
{
    ScopedNullDriver driver;
    ReportCapture reports;
    // Drains whatever earlier tests left pending, so the reads below see only this test's errors.
    TakeError();
    ASSERT_TRUE(GeEngineInit(nullptr, 0, 0));
    // Registered after the core modules: opens after the error module and
    // closes before it.
    ASSERT_GE(GeEngineRegisterPlugin(0, 0xFF10, OpenThatMayFail, CloseWithError), 0);
    GeEngineOpenParams params = {nullptr};
    ASSERT_TRUE(GeEngineOpen(&params));

    failModuleOpen = true;
    EXPECT_FALSE(GeEngineStart());
    // The error recorded by the failing open can still be read after the failed start.
    EXPECT_EQ(TakeError().errorCode, E_GE_NOMEM) << "the failed open's error";

    failModuleOpen = false;
    ASSERT_TRUE(GeEngineStart());
    ASSERT_TRUE(GeEngineStop());
    // The close runs before the error module's own close, so its error is still readable after
    // stop. The next read then finds the slot empty.
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE) << "the error of a close at stop";
    EXPECT_EQ(TakeError().errorCode, E_GE_NOERROR);

    ASSERT_TRUE(GeEngineClose());
    ASSERT_TRUE(GeEngineTerm());
}

} // namespace
