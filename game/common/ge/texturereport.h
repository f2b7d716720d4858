// texturereport.h - textures that cannot be read, told on standard error as
// the game tells its other data files: around the engine's texture read, so
// that a texture a model, the level or the game itself names is told once, on
// one line naming the file looked for, however often it is asked for.
#ifndef GAME_COMMON_GE_TEXTUREREPORT_H
#define GAME_COMMON_GE_TEXTUREREPORT_H

// Puts the report around the engine's texture read, and hears the names the
// engine refuses to read (the engine must be started); forgets the textures
// told before.
void TextureReportInstall();

// While one lives, a texture name the engine refuses is told with the file
// that holds it (what: "model" or "level"), once for each file that holds
// it. The texture names a file holds are read with the file.
class CTextureNameHolder
{
public:
    CTextureNameHolder(const char *what, const char *path);
    ~CTextureNameHolder();
    CTextureNameHolder(const CTextureNameHolder &) = delete;
    CTextureNameHolder &operator=(const CTextureNameHolder &) = delete;
};

#endif
