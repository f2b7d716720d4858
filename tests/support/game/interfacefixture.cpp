// interfacefixture.cpp - the interface pictures, under the spellings the
// loading screen uses ("InterFace/"), which the widgets' "Interface/" names
// must find too.
#include "interfacefixture.h"

namespace
{
// name is relative to "Image/Textures/"; width and height are in pixels, and colour is the border
// colour given to the picture writer.
struct Picture
{
    const char *name;
    int width;
    int height;
    GeRGBA colour;
};

// Nineteen pictures: the interface widgets, then the fruit pictures, each written once in SetUp.
const Picture kPictures[] = {
    {"InterFace/InterFace_OutLine.png", 200, 40, {120, 80, 40, 255}},
    {"InterFace/TimeGage.png", 120, 12, {230, 200, 40, 255}},
    {"InterFace/MoveGage.png", 60, 10, {60, 200, 60, 255}},
    {"InterFace/MoveGage_Foot.png", 16, 16, {240, 240, 240, 255}},
    {"InterFace/Wind.png", 60, 20, {60, 220, 220, 255}},
    {"InterFace/MiniMap.png", 8, 8, {255, 255, 255, 255}},
    {"InterFace/MiniMap_OutLine.png", 90, 90, {90, 90, 90, 255}},
    {"InterFace/WorldTimer.png", 64, 64, {40, 60, 200, 255}},
    {"InterFace/WorldTimer_Needle.png", 6, 40, {220, 40, 40, 255}},
    {"InterFace/AngleX.png", 16, 110, {200, 120, 220, 255}},
    {"InterFace/AngleY.png", 200, 16, {200, 120, 220, 255}},
    {"InterFace/Select_AngleX.png", 30, 10, {250, 250, 100, 255}},
    {"InterFace/Power_One.png", 16, 16, {250, 80, 40, 255}},
    {"Fruit/Unknow.png", 40, 40, {128, 128, 128, 255}},
    {"Fruit/Normal.png", 40, 40, {230, 60, 60, 255}},
    {"Fruit/Terminate.png", 40, 40, {60, 60, 230, 255}},
    {"Fruit/Absorb.png", 40, 40, {60, 230, 60, 255}},
    {"Fruit/Stone.png", 40, 40, {150, 150, 150, 255}},
    {"Fruit/FruitSelect.png", 48, 48, {250, 230, 60, 255}},
};
} // namespace

void InterfaceTest::SetUp()
{
    // When the base setup failed fatally, no picture is written.
    PlayTest::SetUp();
    if (HasFatalFailure())
    {
        return;
    }
    for (const Picture &picture : kPictures)
    {
        WriteTexture(picture.name, picture.width, picture.height, picture.colour);
    }
}

void InterfaceTest::WriteTexture(const std::string &name, int width, int height, GeRGBA colour)
{
    // The path is relative. MakeFolders creates each folder before the last slash, for example
    // "Image", "Image/Textures" and "Image/Textures/InterFace" for the outline picture.
    const std::string path = "Image/Textures/" + name;
    MakeFolders(path);
    WritePicture(path, width, height, colour);
}
