// interfacefixture.h - the play tests' world with the in-game interface's
// pictures written by code: each widget a plain coloured picture of a size
// that suits its place on the screen.
#ifndef TESTS_SUPPORT_GAME_INTERFACEFIXTURE_H
#define TESTS_SUPPORT_GAME_INTERFACEFIXTURE_H

#include "playfixture.h"

class InterfaceTest : public PlayTest
{
protected:
    void SetUp() override;
    // A picture below "Image/Textures/", its folders made.
    void WriteTexture(const std::string &name, int width, int height, GeRGBA colour);
};

#endif
