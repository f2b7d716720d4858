// getexread.cpp - turning a texture name into a texture: GeTextureRead asks
// the find callback and else the read callback; the defaults find by name in
// the current dictionary (or in every dictionary) and read image files from
// the image search path, with an optional mask file as alpha, resampled to
// the raster the device wants, palettised for palettised rasters, gamma
// corrected and uploaded; mipmapped reads take each level from its own file
// unless the levels are made automatically.
#include "getextureimpl.h"

#include <cstring>

// The request word of a read: a texture raster, with mip levels when
// mipmapping is on, made automatically when automatic mipmapping is on too.
#define geTEXTUREREQUEST geRASTERTYPETEXTURE
#define geTEXTUREREQUESTMIPMAP (geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP)
#define geTEXTUREREQUESTAUTOMIPMAP \
    (geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP)

// What a level's image is read into: the size, depth and format of the
// raster (a size of 0 asks the device to choose).
struct TextureRasterInfo
{
    GeInt32 width;
    GeInt32 height;
    GeInt32 depth;
    GeInt32 format;
};

static void TextureCopyNameBuffer(GeChar *buffer, const GeChar *name);
static BOOL TextureNameBuffers(GeChar *name, GeChar *mask, const GeChar *givenName,
                               const GeChar *givenMask, GeUInt8 level, GeInt32 request);
static BOOL TextureAppendFileType(GeChar *buffer, const GeChar *name);
static GeImage *TextureImageReadAndSize(const GeChar *name, const GeChar *maskName,
                                        GeInt32 request, TextureRasterInfo *info);
static GeTexture *TextureDefaultNormalRead(const GeChar *name, const GeChar *maskName);
static GeTexture *TextureDefaultMipmapRead(const GeChar *name, const GeChar *maskName);
static GeTexture *TextureUploadAndCreate(GeRaster *raster, GeImage *image, BOOL gammaCorrect,
                                         const GeChar *name, const GeChar *maskName);
static GeTexture *TextureCreateNamed(GeRaster *raster, const GeChar *name,
                                     const GeChar *maskName);
static BOOL TextureReadLevels(GeRaster *raster, GeImage **images, GeInt32 count,
                              const GeChar *name, const GeChar *maskName, GeInt32 request);

GeTexture *GeTextureRead(const GeChar *name, const GeChar *maskName)
{
    GEASSERT(textureModule.numInstances);
    GEASSERT(name);
    GEASSERT(GETEXTUREGLOBAL(textureFindCallBack));
    if (!name || !GETEXTUREGLOBAL(textureFindCallBack) || !GETEXTUREGLOBAL(textureReadCallBack))
        return NULL;
    GeTexture *texture = GETEXTUREGLOBAL(textureFindCallBack)(name);
    if (texture)
        return GeTextureAddRef(texture);

    texture = GETEXTUREGLOBAL(textureReadCallBack)(name, maskName);
    if (!texture)
    {
        GEERROR(E_GE_READTEXMASK, name, maskName ? maskName : "(null)");
        return NULL;
    }
    if (GETEXTUREGLOBAL(currentTexDict))
        GeTexDictionaryAddTexture(GETEXTUREGLOBAL(currentTexDict), texture);
    return texture;
}

GeTexture *TextureDefaultFind(const GeChar *name)
{
    if (GETEXTUREGLOBAL(currentTexDict))
        return GeTexDictionaryFindNamedTexture(GETEXTUREGLOBAL(currentTexDict), name);
    GeLinkList *list = &GETEXTUREGLOBAL(texDictList);
    GeLink *end = GeLinkListGetTerminator(list);
    for (GeLink *cur = GeLinkListGetFirstLLLink(list); cur != end; cur = cur->next)
    {
        GeTexture *texture = GeTexDictionaryFindNamedTexture(
            GELLLINKGETDATA(cur, GeTexDictionary, lInInstance), name);
        if (texture)
            return texture;
    }
    return NULL;
}

GeTexture *TextureDefaultRead(const GeChar *name, const GeChar *maskName)
{
    if (GETEXTUREGLOBAL(haveTexMipmaps))
        return TextureDefaultMipmapRead(name, maskName);
    return TextureDefaultNormalRead(name, maskName);
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeTexture *TextureDefaultNormalRead(const GeChar *name, const GeChar *maskName)
{
    GeChar nameBuffer[geTEXTURENAMEBUFFERSIZE], maskBuffer[geTEXTURENAMEBUFFERSIZE];
    if (!TextureNameBuffers(nameBuffer, maskBuffer, name, maskName, 0, geTEXTUREREQUEST))
        return NULL;
    TextureRasterInfo info = {0, 0, 0, 0};
    GeImage *image = TextureImageReadAndSize(nameBuffer, maskBuffer, geTEXTUREREQUEST, &info);
    if (!image)
        return NULL;
    GeRaster *raster = GeRasterCreate(info.width, info.height, info.depth, info.format);
    if (!raster)
    {
        GeImageDestroy(image);
        return NULL;
    }
    GeRGBA palette[256];
    GeInt32 paletteDepth = TEXTUREPALETTEDEPTH(info.format);
    if (paletteDepth)
    {
        if (!PalettizeMipmaps(palette, NULL, &image, 1, paletteDepth))
        {
            GeImageDestroy(image);
            GeRasterDestroy(raster);
            return NULL;
        }
        GeImageSetPalette(image, palette);
    }
    return TextureUploadAndCreate(raster, image, TRUE, name, maskName);
}

static GeTexture *TextureDefaultMipmapRead(const GeChar *name, const GeChar *maskName)
{
    GeInt32 request = GETEXTUREGLOBAL(generateTexMipmaps) ? geTEXTUREREQUESTAUTOMIPMAP
                                                          : geTEXTUREREQUESTMIPMAP;
    GeChar nameBuffer[geTEXTURENAMEBUFFERSIZE], maskBuffer[geTEXTURENAMEBUFFERSIZE];
    if (!TextureNameBuffers(nameBuffer, maskBuffer, name, maskName, 0, request))
        return NULL;
    TextureRasterInfo info = {0, 0, 0, 0};
    GeImage *images[geTEXTUREMAXMIPLEVELS] = {};
    images[0] = TextureImageReadAndSize(nameBuffer, maskBuffer, request, &info);
    if (!images[0])
        return NULL;
    GeRaster *raster = GeRasterCreate(info.width, info.height, info.depth, info.format);
    if (!raster)
    {
        GeImageDestroy(images[0]);
        return NULL;
    }
    GeInt32 format = GeRasterGetFormat(raster);
    // Without mip levels (the device refused them) the level-0 file is all.
    if (!(format & geRASTERFORMATMIPMAP))
        return TextureUploadAndCreate(raster, images[0], TRUE, name, maskName);
    // The lower levels are made when level 0 is unlocked after the upload.
    if (format & geRASTERFORMATAUTOMIPMAP)
        return TextureUploadAndCreate(raster, images[0], FALSE, name, maskName);

    GeInt32 count = GeRasterGetNumLevels(raster);
    if (count < 1 || count > geTEXTUREMAXMIPLEVELS ||
        !TextureReadLevels(raster, images, count, name, maskName, request))
    {
        for (GeInt32 level = 0; level < geTEXTUREMAXMIPLEVELS; level++)
            if (images[level])
                GeImageDestroy(images[level]);
        GeRasterDestroy(raster);
        return NULL;
    }
    return TextureCreateNamed(raster, name, maskName);
}

// Reads levels 1 to count - 1 from their files, then palettises or gamma
// corrects and uploads every level. The level images are destroyed as they
// are uploaded; on failure those left stay in images for the caller.
static BOOL TextureReadLevels(GeRaster *raster, GeImage **images, GeInt32 count,
                              const GeChar *name, const GeChar *maskName, GeInt32 request)
{
    GeChar nameBuffer[geTEXTURENAMEBUFFERSIZE], maskBuffer[geTEXTURENAMEBUFFERSIZE];
    for (GeInt32 level = 1; level < count; level++)
    {
        if (!TextureNameBuffers(nameBuffer, maskBuffer, name, maskName, (GeUInt8)level, request))
            return FALSE;
        if (!GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKWRITE | geRASTERLOCKNOFETCH))
            return FALSE;
        TextureRasterInfo info = {raster->width, raster->height, raster->depth,
                                  GeRasterGetFormat(raster) | GeRasterGetType(raster)};
        GeRasterUnlock(raster);
        images[level] = TextureImageReadAndSize(nameBuffer, maskBuffer, request, &info);
        if (!images[level])
            return FALSE;
    }

    GeRGBA palette[256];
    GeInt32 paletteDepth = TEXTUREPALETTEDEPTH(GeRasterGetFormat(raster));
    if (!paletteDepth)
    {
        for (GeInt32 level = 0; level < count; level++)
            GeImageGammaCorrect(images[level]);
    }
    else
    {
        if (!PalettizeMipmaps(palette, NULL, images, count, paletteDepth))
            return FALSE;
        // One palette serves every level.
        GeImageGammaCorrect(images[0]);
    }

    for (GeInt32 level = 0; level < count; level++)
    {
        if (!GeRasterLock(raster, (GeUInt8)level, geRASTERLOCKWRITE | geRASTERLOCKNOFETCH))
            return FALSE;
        BOOL uploaded = GeRasterSetFromImage(raster, images[level]) != NULL;
        GeRasterUnlock(raster);
        if (!uploaded)
            return FALSE;
        GeImageDestroy(images[level]);
        images[level] = NULL;
    }
    return TRUE;
}

// Uploads the image (gamma corrected first when asked), destroys it, and
// makes the texture; on failure the raster is destroyed too.
static GeTexture *TextureUploadAndCreate(GeRaster *raster, GeImage *image, BOOL gammaCorrect,
                                         const GeChar *name, const GeChar *maskName)
{
    if (gammaCorrect)
        GeImageGammaCorrect(image);
    GeRaster *uploaded = GeRasterSetFromImage(raster, image);
    GeImageDestroy(image);
    if (!uploaded)
    {
        GeRasterDestroy(raster);
        return NULL;
    }
    return TextureCreateNamed(raster, name, maskName);
}

static GeTexture *TextureCreateNamed(GeRaster *raster, const GeChar *name,
                                     const GeChar *maskName)
{
    GeTexture *texture = GeTextureCreate(raster);
    if (!texture)
    {
        GeRasterDestroy(raster);
        return NULL;
    }
    GeTextureSetName(texture, name);
    GeTextureSetMaskName(texture, maskName ? maskName : "");
    return texture;
}

// The image of one level, read from the name and mask files (found under
// any registered extension) and fitted to the raster: at the device's
// choice of size when info's size is 0, else resampled to it; an indexed
// image stays indexed.
static GeImage *TextureImageReadAndSize(const GeChar *name, const GeChar *maskName,
                                        GeInt32 request, TextureRasterInfo *info)
{
    GeChar nameBuffer[geTEXTURENAMEBUFFERSIZE], maskBuffer[geTEXTURENAMEBUFFERSIZE];
    TextureCopyNameBuffer(nameBuffer, name);
    if (!TextureAppendFileType(nameBuffer, name))
        return NULL;
    maskBuffer[0] = '\0';
    if (maskName && maskName[0])
    {
        TextureCopyNameBuffer(maskBuffer, maskName);
        if (!TextureAppendFileType(maskBuffer, maskName))
            return NULL;
    }

    GeImage *image = GeImageReadMaskedImage(nameBuffer, maskBuffer);
    if (!image)
        return NULL;
    if (!info->width || !info->height)
    {
        if (!GeImageFindRasterFormat(image, request, &info->width, &info->height, &info->depth,
                                     &info->format))
        {
            GeImageDestroy(image);
            GEERROR(E_GE_INVIMAGEFORMAT);
            return NULL;
        }
    }
    if (image->width == info->width && image->height == info->height)
        return image;

    GeInt32 depth = image->depth;
    GeImage *resampled = GeImageCreateResample(image, info->width, info->height);
    GeImageDestroy(image);
    if (!resampled)
        return NULL;
    if ((depth == 4 || depth == 8) && !PalettizeImage(&resampled, depth))
    {
        GeImageDestroy(resampled);
        return NULL;
    }
    return resampled;
}

// Copies a name into a name buffer; a longer one keeps its first 255
// characters and is reported.
static void TextureCopyNameBuffer(GeChar *buffer, const GeChar *name)
{
    size_t length = strlen(name);
    if (length >= geTEXTURENAMEBUFFERSIZE)
    {
        GEERROR(E_GE_STRING_TRUNCATION, name, geTEXTURENAMEBUFFERSIZE,
                geTEXTURENAMEBUFFERSIZE - 1, name[geTEXTURENAMEBUFFERSIZE - 1]);
        length = geTEXTURENAMEBUFFERSIZE - 1;
    }
    memcpy(buffer, name, length);
    buffer[length] = '\0';
}

// Fills the name and mask buffers from the names as given and lets the
// mipmap-name callback name the level's files; FALSE when it refuses.
static BOOL TextureNameBuffers(GeChar *name, GeChar *mask, const GeChar *givenName,
                               const GeChar *givenMask, GeUInt8 level, GeInt32 request)
{
    TextureCopyNameBuffer(name, givenName);
    mask[0] = '\0';
    if (givenMask)
        TextureCopyNameBuffer(mask, givenMask);
    return GeTextureGenerateMipmapName(name, mask, level, request);
}

// Appends the extension under which the named file exists, if any; FALSE
// when it does not fit the buffer (that file cannot be named).
static BOOL TextureAppendFileType(GeChar *buffer, const GeChar *name)
{
    const GeChar *extension = GeImageFindFileType(name);
    if (!extension)
        return TRUE;
    size_t length = strlen(buffer);
    size_t extensionLength = strlen(extension);
    if (length + extensionLength >= geTEXTURENAMEBUFFERSIZE)
        return FALSE;
    memcpy(buffer + length, extension, extensionLength + 1);
    return TRUE;
}
