// pictures.cpp - the pictures as catalogue entries. Each is drawn from a
// generator started from its own path, so a copy under another name (the
// fruit panel's world timer) is drawn from the starting value of the original.
#include "assetgen/pictures.h"

#include "assetgen/makers.h"

namespace
{
void AddEntries(std::vector<AssetEntry> *entries, void (*add)(std::vector<PictureRecipe> *))
{
    std::vector<PictureRecipe> pictures;
    add(&pictures);
    for (const PictureRecipe &recipe : pictures)
        entries->push_back({"Image/Textures/" + recipe.path,
                            [recipe](const std::string &file) { return MakePicture(recipe, file); }, true});
}
} // namespace

bool MakePicture(const PictureRecipe &recipe, const std::string &file)
{
    Canvas canvas(recipe.width, recipe.height);
    AssetRandom random(recipe.path);
    recipe.draw(&canvas, &random);
    return WriteCanvasPng(canvas, file);
}

void AddPictureAssets(std::vector<AssetEntry> *entries)
{
    AddEntries(entries, AddScreenPictures);
    AddEntries(entries, AddInterfacePictures);
    AddEntries(entries, AddEffectPictures);
}

void AddTextureAssets(std::vector<AssetEntry> *entries)
{
    AddEntries(entries, AddMaterialPictures);
}
