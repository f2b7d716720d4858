// assetgen_main.cpp - the assetgen program:
//   assetgen FOLDER                        makes what is missing or stale below FOLDER
//   assetgen --contact-sheet FILE FOLDER   the same, then one PNG showing the set
// Exit status 0 when every file is in place (and the sheet written).
#include <cstdio>
#include <cstring>
#include <string>

#include "assetgen/assetgen.h"
#include "assetgen/contactsheet.h"

int main(int argc, char **argv)
{
    std::string sheet, folder;
    for (int i = 1; i < argc; i++)
    {
        if (strcmp(argv[i], "--contact-sheet") == 0 && i + 1 < argc)
            sheet = argv[++i];
        else if (folder.empty() && argv[i][0] != '-')
            folder = argv[i];
        else
            folder.clear(), i = argc;
    }
    if (folder.empty())
    {
        fprintf(stderr, "usage: assetgen [--contact-sheet FILE] FOLDER\n");
        return 2;
    }
    AssetGenResult result = GenerateAssets(folder, AssetGenOptions());
    if (!result.ok)
    {
        fprintf(stderr, "assetgen: %zu of %zu files could not be made\n", result.failed.size(),
                AssetCatalogue().size());
        return 1;
    }
    if (result.made > 0)
        printf("assetgen: made %d files, kept %d, in %s\n", result.made, result.kept, folder.c_str());
    if (!sheet.empty() && !WriteContactSheet(folder, sheet))
    {
        fprintf(stderr, "assetgen: could not write the contact sheet %s\n", sheet.c_str());
        return 1;
    }
    return 0;
}
