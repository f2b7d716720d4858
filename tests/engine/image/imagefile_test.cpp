// Image files: the format registry, the search path and the order in which
// candidates are tried, finding a file's type, masked reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagetest.h"

namespace {

std::vector<std::string> readNames;

// A reader that records each name and makes a 1 x 1 image whose red is the
// first byte of the file ("w" files make one 2 x 1).
GeImage *RecordingReader(const GeChar *name)
{
    readNames.push_back(name);
    FILE *file = fopen(name, "rb");
    if (!file)
        return nullptr;
    int first = fgetc(file);
    fclose(file);
    if (first == 'x') // "x" files are unreadable
        return nullptr;
    if (first == 'w')
        return MakeImage32(2, 1, {Rgba(first, 0, 0, 255), Rgba(first, 0, 0, 255)});
    return MakeImage32(1, 1, {Rgba(first, 0, 0, 255)});
}

GeImage *Writer1(GeImage *image, const GeChar *) { return image; }
GeImage *Writer2(GeImage *, const GeChar *) { return nullptr; }

class ImageFormatTest : public ImageFileTest
{
protected:
    void SetUp() override
    {
        ImageFileTest::SetUp();
        readNames.clear();
    }
};

TEST_F(ImageFormatTest, RegisteringAnExtensionTwiceKeepsOneEntry)
{
    ASSERT_TRUE(GeImageRegisterImageFormat("png", RecordingReader, Writer1));
    ASSERT_TRUE(GeImageRegisterImageFormat("PNG", nullptr, nullptr));
    GeImageFormat *format = GEIMAGEGLOBAL(imageFormats);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->nextFormat, nullptr);
    EXPECT_STREQ(format->lowerCaseExtension, ".png");
    EXPECT_STREQ(format->upperCaseExtension, ".PNG");
    EXPECT_EQ(format->imageRead, RecordingReader);
    EXPECT_EQ(format->imageWrite, Writer1);
    ASSERT_TRUE(GeImageRegisterImageFormat("png", nullptr, Writer2));
    EXPECT_EQ(format->imageWrite, Writer2);

    // Long extensions keep 18 characters.
    ASSERT_TRUE(GeImageRegisterImageFormat("abcdefghijklmnopqrstuvwxyz", RecordingReader, nullptr));
    EXPECT_STREQ(GEIMAGEGLOBAL(imageFormats)->lowerCaseExtension, ".abcdefghijklmnopqr");
}

TEST_F(ImageFormatTest, ExtensionsMatchInEitherStoredCaseOnly)
{
    GeImageRegisterImageFormat("png", RecordingReader, nullptr);
    WriteFile("a.PNG", "A");
    WriteFile("b.Png", "B");
    WriteFile("dir.d/c", "C");
    GeImage *image = GeImageRead("a.PNG");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels32(image)[0].red, 'A');
    GeImageDestroy(image);
    EXPECT_EQ(GeImageRead("b.Png"), nullptr);
    EXPECT_EQ(GeImageRead("dir.d/c"), nullptr);
    EXPECT_EQ(GeImageRead("missing.png"), nullptr);
    EXPECT_EQ(readNames, std::vector<std::string>{Path("a.PNG")});
}

TEST_F(ImageFormatTest, SearchPathEntriesAreTriedInOrderUntilAReaderSucceeds)
{
    GeImageRegisterImageFormat("png", RecordingReader, nullptr);
    WriteFile("a/x.png", "x");
    WriteFile("b/x.png", "b");
    WriteFile("c/x.png", "c");
    std::string path = Path("a/") + ";;" + Path("b/") + ";" + Path("c/") + ";";
    ASSERT_TRUE(GeImageSetPath(path.c_str()));
    EXPECT_STREQ(GeImageGetPath(), path.c_str());

    GeImage *image = GeImageRead("x.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels32(image)[0].red, 'b');
    GeImageDestroy(image);
    // The empty entry tried the bare name, which does not exist here.
    EXPECT_EQ(readNames, (std::vector<std::string>{Path("a/x.png"), Path("b/x.png")}));

    // An absolute name is tried once as given.
    readNames.clear();
    image = GeImageRead(Path("c/x.png").c_str());
    ASSERT_NE(image, nullptr);
    GeImageDestroy(image);
    EXPECT_EQ(readNames, std::vector<std::string>{Path("c/x.png")});

    // With an empty path the name is tried as given.
    ASSERT_TRUE(GeImageSetPath(""));
    EXPECT_EQ(GeImageRead("x.png"), nullptr);
}

TEST_F(ImageFormatTest, FindFileTypeFollowsPathThenNewestFormatThenCase)
{
    GeImageRegisterImageFormat("png", RecordingReader, nullptr);
    GeImageRegisterImageFormat("bmp", RecordingReader, nullptr);
    WriteFile("logo.png", "p");
    WriteFile("logo.bmp", "b");
    WriteFile("upper.PNG", "u");
    EXPECT_STREQ(GeImageFindFileType("logo"), ".bmp");
    // The file system folds case, so the lower-case form, tried first, finds it.
    EXPECT_STREQ(GeImageFindFileType("upper"), ".png");
    EXPECT_EQ(GeImageFindFileType("none"), nullptr);
    // A long name grows the scratch buffer.
    std::string longName(300, 'n');
    WriteFile(longName.substr(0, 200) + ".png", "p");
    EXPECT_STREQ(GeImageFindFileType(longName.substr(0, 200).c_str()), ".png");
}

TEST_F(ImageFormatTest, WriteUsesTheFirstFormatWithAWriter)
{
    GeImageRegisterImageFormat("png", RecordingReader, nullptr);
    GeImage *image = MakeImage32(1, 1, {Rgba(1, 2, 3)});
    EXPECT_EQ(GeImageWrite(image, "out.png"), nullptr);
    GeImageRegisterImageFormat("png", nullptr, Writer1);
    EXPECT_EQ(GeImageWrite(image, "out.PNG"), image);
    EXPECT_EQ(GeImageWrite(image, "out"), nullptr);
    GeImageDestroy(image);
}

TEST_F(ImageFormatTest, MaskedReadTakesTheMaskBrightnessAsAlpha)
{
    GeImageRegisterImageFormat("png", RecordingReader, nullptr);
    WriteFile("wood.png", "\x20");
    WriteFile("mask.png", "\x90");
    WriteFile("broken.png", "x");
    GeImage *image = GeImageReadMaskedImage("wood.png", "mask.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels32(image)[0], Rgba(0x20, 0, 0, 0x90));
    GeImageDestroy(image);

    image = GeImageReadMaskedImage("wood.png", "");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels32(image)[0], Rgba(0x20, 0, 0, 255));
    GeImageDestroy(image);

    EXPECT_EQ(GeImageReadMaskedImage("wood.png", "broken.png"), nullptr);
    EXPECT_EQ(GeImageReadMaskedImage("broken.png", "mask.png"), nullptr);

    // A mask of another size is refused as the files' fault, not asserted on.
    WriteFile("wide.png", "w");
    TakeError();
    reports.Clear();
    EXPECT_EQ(GeImageReadMaskedImage("wood.png", "wide.png"), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_INVIMAGEMASK);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

} // namespace
