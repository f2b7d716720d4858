// texturereport.cpp - the engine's texture read, wrapped: a name that gives no
// texture is told once, naming the file the engine looked for: "cannot be
// read: the file is missing" as for a missing sound effect, else with the
// engine's error in words. A name the engine refuses to look for (a drive, a
// root or a parent folder in a model's texture name) is told once as refused
// for each model or level that holds it.
// Files and names are compared without regard to case, as the texture cache
// and the file system compare names.
#include "common/ge/texturereport.h"

#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "common/diskname.h"
#include "common/ge/cacheerror.h"
#include "geimage.h"
#include "getexture.h"
#include "tool/fsyst/gefile.h"

namespace
{
GeTextureCallBackRead engineRead = nullptr;
std::set<std::string> told;
// The file being read whose texture names the engine looks at, if any.
const char *holderWhat = nullptr;
std::string holderPath;

std::string Lower(const char *text)
{
    std::string lower(text);
    for (char &c : lower)
    {
        c = (char)tolower((unsigned char)c);
    }
    return lower;
}

// The file the engine looks for, below the first folder of the image path:
// the name as given when it has an extension, else with the extension of
// the picture format it exists in, or ".png" (every picture of the game is
// one) when it exists in none. False when the file is not there.
bool FileLookedFor(const char *name, std::string *file)
{
    *file = name;
    const char *path = GeImageGetPath();
    if (path != nullptr && name[0] != '/' && name[0] != '\\')
    {
        std::string folder = path;
        *file = folder.substr(0, folder.find(';')) + name;
    }
    size_t lastPart = file->find_last_of("/\\");
    if (file->find('.', lastPart == std::string::npos ? 0 : lastPart + 1) != std::string::npos)
    {
        return GeFexist(file->c_str());
    }
    const GeChar *extension = GeImageFindFileType(name);
    *file += extension ? extension : ".png";
    return extension != nullptr;
}

GeTexture *ReadAndTell(const GeChar *name, const GeChar *maskName)
{
    CacheClearEngineError();
    GeTexture *texture = engineRead(name, maskName);
    if (texture == nullptr)
    {
        std::string file;
        bool present = FileLookedFor(name, &file);
        if (!told.insert(Lower(file.c_str())).second)
        {
            return nullptr;
        }
        if (present)
        {
            CacheReportUnreadable("texture", file.c_str());
        }
        else
        {
            CacheReportMissing("texture", file.c_str());
        }
    }
    return texture;
}

// The name is told as its file holds it: it is no path of the disk.
void TellRefused(const GeChar *name)
{
    const std::string holder = holderWhat ? DiskName(holderPath.c_str()) : std::string();
    if (!told.insert(Lower((holder + "\n" + name).c_str())).second)
    {
        return;
    }
    if (holderWhat)
    {
        fprintf(stderr, "PiloTumbo: texture \"%.300s\" named in %s \"%.300s\" is refused: the name leads out of the "
                        "texture folder\n",
                name, holderWhat, holder.c_str());
    }
    else
    {
        fprintf(stderr, "PiloTumbo: texture \"%.300s\" is refused: the name leads out of the texture folder\n", name);
    }
}
} // namespace

void TextureReportInstall()
{
    told.clear();
    GeTextureCallBackRead current = GeTextureGetReadCallBack();
    if (current != ReadAndTell)
    {
        engineRead = current;
    }
    GeTextureSetReadCallBack(ReadAndTell);
    GeTextureSetNameRefusedCallBack(TellRefused);
}

CTextureNameHolder::CTextureNameHolder(const char *what, const char *path)
{
    holderWhat = what;
    holderPath = path;
}

CTextureNameHolder::~CTextureNameHolder()
{
    holderWhat = nullptr;
    holderPath.clear();
}
