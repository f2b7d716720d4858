// pictures.h - the game's pictures: each is a size and a drawing, written as
// a PNG below "Image/Textures/" under the name the game asks for.
#ifndef TOOLS_ASSETGEN_PICTURES_H
#define TOOLS_ASSETGEN_PICTURES_H

#include <functional>
#include <string>
#include <vector>

#include "assetgen/canvas.h"
#include "assetgen/random.h"

struct PictureSpec
{
    std::string path; // below "Image/Textures/"
    int width, height;
    std::function<void(Canvas *canvas, AssetRandom *random)> draw;
};

void AddScreenPictures(std::vector<PictureSpec> *pictures);
void AddInterfacePictures(std::vector<PictureSpec> *pictures);
void AddEffectPictures(std::vector<PictureSpec> *pictures);
// The textures that the models' and the level's materials name.
void AddMaterialPictures(std::vector<PictureSpec> *pictures);

// Draws the picture and writes it (the engine must be started).
bool MakePicture(const PictureSpec &spec, const std::string &file);

#endif
