// assetgen_bench.cpp - the asset generator: the whole set made from nothing
// (drawing, synthesis, models, level, PNG and file writing, in worker
// processes) against writing the same pictures, drawn beforehand, with
// GtPNGImageWrite alone, through the same workers in the same run. Each run
// names another generator, so nothing is kept from the run before.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "assetgen/assetgen.h"
#include "assetgen/pictures.h"

namespace
{
const int kJobs = 2;

std::string Folder()
{
    static std::string folder;
    if (folder.empty())
    {
        char pattern[] = "/tmp/assetgenbenchXXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
    }
    return folder;
}

void Run(benchmark::State &state, const std::vector<AssetEntry> *entries, const char *name)
{
    AssetGenOptions options;
    options.jobs = kJobs;
    options.entries = entries;
    int run = 0;
    for (auto _ : state)
    {
        options.fingerprint = std::string(name) + " " + std::to_string(run++);
        AssetGenResult result = GenerateAssets(Folder() + "/" + name, options);
        if (!result.ok)
            state.SkipWithError("a file could not be made");
    }
}

void BM_WholeSet(benchmark::State &state)
{
    Run(state, nullptr, "whole");
}
BENCHMARK(BM_WholeSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same pictures, already drawn, only written.
void BM_DrawnPicturesWrittenOnly(benchmark::State &state)
{
    static std::vector<Canvas> canvases;
    static std::vector<AssetEntry> entries;
    if (entries.empty())
    {
        std::vector<PictureRecipe> recipes;
        AddScreenPictures(&recipes);
        AddInterfacePictures(&recipes);
        AddEffectPictures(&recipes);
        AddMaterialPictures(&recipes);
        canvases.reserve(recipes.size());
        for (const PictureRecipe &recipe : recipes)
        {
            canvases.emplace_back(recipe.width, recipe.height);
            AssetRandom random(recipe.path);
            recipe.draw(&canvases.back(), &random);
            const Canvas *canvas = &canvases.back();
            entries.push_back({"Image/Textures/" + recipe.path,
                               [canvas](const std::string &file) { return WriteCanvasPng(*canvas, file); }, true});
        }
    }
    Run(state, &entries, "written");
}
BENCHMARK(BM_DrawnPicturesWrittenOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    setenv("PILOTUMBO_HEADLESS", "1", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return system(("rm -rf '" + Folder() + "'").c_str()) == 0 ? 0 : 1;
}
