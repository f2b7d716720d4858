// pictures.h - the game's pictures: each is a size and a drawing, written as
// a PNG below "Image/Textures/" under the name the game asks for.
#ifndef TOOLS_ASSETGEN_PICTURES_H
#define TOOLS_ASSETGEN_PICTURES_H

#include <functional>
#include <string>
#include <vector>

#include "assetgen/canvas.h"
#include "assetgen/random.h"

struct PictureRecipe
{
    std::string path; // below "Image/Textures/"
    int width, height;
    std::function<void(Canvas *canvas, AssetRandom *random)> draw;
};

void AddScreenPictures(std::vector<PictureRecipe> *pictures);
void AddInterfacePictures(std::vector<PictureRecipe> *pictures);
void AddEffectPictures(std::vector<PictureRecipe> *pictures);
// The textures that the models' and the level's materials name.
void AddMaterialPictures(std::vector<PictureRecipe> *pictures);

// Draws the picture and writes it (the engine must be started).
bool MakePicture(const PictureRecipe &recipe, const std::string &file);

#endif
