// pictures.cpp - the pictures as catalogue entries. Each is drawn from a
// generator seeded with its own path, so a copy under another name (the
// fruit panel's world timer) is drawn from the seed of the original.
#include "assetgen/pictures.h"

#include "assetgen/makers.h"

namespace
{
void AddEntries(std::vector<AssetEntry> *entries, void (*add)(std::vector<PictureSpec> *))
{
    std::vector<PictureSpec> pictures;
    add(&pictures);
    for (const PictureSpec &spec : pictures)
        entries->push_back({"Image/Textures/" + spec.path,
                            [spec](const std::string &file) { return MakePicture(spec, file); }, true});
}
} // namespace

bool MakePicture(const PictureSpec &spec, const std::string &file)
{
    Canvas canvas(spec.width, spec.height);
    AssetRandom random(spec.path);
    spec.draw(&canvas, &random);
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
