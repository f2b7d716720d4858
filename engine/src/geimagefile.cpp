// geimagefile.cpp - image files: the search path (";"-separated directory
// prefixes joined to a name by plain concatenation), the registry of file
// formats keyed by extension, and reading, writing and finding image files
// through it. Candidate names are built in the module's scratch buffer.
#include "geimageimpl.h"

#include <cstring>

#include "plcore/gestring.h"
#include "tool/fsyst/gefile.h"

// A callback of the path search: given a candidate full name, it returns
// NULL to end the search or the name to go on.
typedef const GeChar *(*ImagePathCallBack)(GeChar *fullName, void *data);

static const GeChar *ImagePathForAllFullNames(const GeChar *name, size_t extraBytes,
                                              ImagePathCallBack callBack, void *data);
static GeChar *ImageGetScratchMem(size_t size);
static const GeChar *ImageNameExtension(const GeChar *name);
static GeImageFormat *ImageFindFormat(const GeChar *extension);
static void ImageBuildExtension(GeChar *key, const GeChar *extension);
static const GeChar *ImageAttempRead(GeChar *fullName, void *data);
static const GeChar *ImageDetermineExtender(GeChar *fullName, void *data);

// What the read callback works with: the reader, and the image it made.
struct ImageReadAttempt
{
    GeImageFormatCallBackRead reader;
    GeImage *image;
};

// ---------------------------------------------------------------------------
// The search path

const GeChar *GeImageSetPath(const GeChar *path)
{
    IMAGEMODULEASSERT();
    GEASSERT(path);
    if (!path)
        return NULL;
    size_t needed = strlen(path) + 1;
    if (needed > (size_t)GEIMAGEGLOBAL(imagePathSize))
    {
        GeChar *grown = needed > 0x7FFFFFFF ? NULL
                                            : (GeChar *)GeRealloc(GEIMAGEGLOBAL(imagePath), needed,
                                                                  geMEMHINTGROWABLE |
                                                                      geMEMHINTENGINE |
                                                                      geID_IMAGEMODULE);
        if (!grown)
        {
            GEERROR(E_GE_NOMEM, (GeInt32)needed);
            return NULL;
        }
        GEIMAGEGLOBAL(imagePath) = grown;
        GEIMAGEGLOBAL(imagePathSize) = (GeInt32)needed;
    }
    memcpy(GEIMAGEGLOBAL(imagePath), path, needed);
    return path;
}

GeChar *GeImageGetPath(void)
{
    IMAGEMODULEASSERT();
    return GEIMAGEGLOBAL(imagePath);
}

GeInt32 _geImageSwapPath(GeChar **path, GeInt32 *size)
{
    IMAGEMODULEASSERT();
    GEASSERT(path);
    GEASSERT(size);
    *path = GEIMAGEGLOBAL(imagePath);
    *size = GEIMAGEGLOBAL(imagePathSize);
    return *size;
}

// ---------------------------------------------------------------------------
// File formats

BOOL GeImageRegisterImageFormat(const GeChar *imageFormatExtension,
                                GeImageFormatCallBackRead imageRead,
                                GeImageFormatCallBackWrite imageWrite)
{
    IMAGEMODULEASSERT();
    GEASSERT(imageFormatExtension);
    if (!imageFormatExtension)
        return FALSE;
    GeChar key[geIMAGEEXTENSIONSIZE];
    ImageBuildExtension(key, imageFormatExtension);
    StrLwr(key);

    GeImageFormat *format = GEIMAGEGLOBAL(imageFormats);
    while (format && strcmp(format->lowerCaseExtension, key) != 0)
        format = format->nextFormat;
    if (!format)
    {
        format = (GeImageFormat *)GeFreeListAlloc(GEIMAGEGLOBAL(imageFormatFreeList),
                                                  geMEMHINTOBJECT | geID_IMAGEMODULE);
        if (!format)
            return FALSE;
        memcpy(format->lowerCaseExtension, key, sizeof(key));
        ImageBuildExtension(format->upperCaseExtension, imageFormatExtension);
        StrUpr(format->upperCaseExtension);
        format->imageRead = NULL;
        format->imageWrite = NULL;
        format->nextFormat = GEIMAGEGLOBAL(imageFormats);
        GEIMAGEGLOBAL(imageFormats) = format;
    }
    if (imageRead)
        format->imageRead = imageRead;
    if (imageWrite)
        format->imageWrite = imageWrite;
    return TRUE;
}

GeImage *GeImageRead(const GeChar *imageName)
{
    IMAGEMODULEASSERT();
    GEASSERT(imageName);
    if (!imageName)
        return NULL;
    const GeChar *extension = ImageNameExtension(imageName);
    if (!extension)
        return NULL;
    GeImageFormat *format = ImageFindFormat(extension);
    if (!format || !format->imageRead)
        return NULL;

    ImageReadAttempt attempt = {format->imageRead, NULL};
    ImagePathForAllFullNames(imageName, 5, ImageAttempRead, &attempt);
    return attempt.image;
}

GeImage *GeImageWrite(GeImage *image, const GeChar *imageName)
{
    IMAGEMODULEASSERT();
    GEASSERT(image);
    GEASSERT(imageName);
    if (!image || !imageName)
        return NULL;
    const GeChar *extension = strrchr(imageName, '.');
    if (!extension)
        return NULL;
    for (GeImageFormat *format = GEIMAGEGLOBAL(imageFormats); format;
         format = format->nextFormat)
    {
        if ((!strcmp(format->lowerCaseExtension, extension) ||
             !strcmp(format->upperCaseExtension, extension)) &&
            format->imageWrite)
            return format->imageWrite(image, imageName);
    }
    return NULL;
}

GeImage *GeImageReadMaskedImage(const GeChar *imageName, const GeChar *maskname)
{
    IMAGEMODULEASSERT();
    GEASSERT(imageName);
    GeImage *image = GeImageRead(imageName);
    if (!image)
        return NULL;
    if (!maskname || !maskname[0])
        return image;
    GeImage *mask = GeImageRead(maskname);
    if (!mask)
    {
        GeImageDestroy(image);
        return NULL;
    }
    // Two files may hold pictures of any size: a mask that does not fit is
    // refused here rather than asserted on as a caller's mistake.
    BOOL fits = image->width == mask->width && image->height == mask->height;
    if (!fits)
        GEERROR(E_GE_INVIMAGEMASK);
    if (fits && GeImageMakeMask(mask) && GeImageApplyMask(image, mask))
    {
        GeImageDestroy(mask);
        return image;
    }
    GeImageDestroy(mask);
    GeImageDestroy(image);
    return NULL;
}

const GeChar *GeImageFindFileType(const GeChar *imageName)
{
    IMAGEMODULEASSERT();
    GEASSERT(imageName);
    if (!imageName)
        return NULL;
    const GeChar *found = NULL;
    ImagePathForAllFullNames(imageName, geIMAGEEXTENSIONSIZE, ImageDetermineExtender, &found);
    return found;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Calls back with each candidate full name: the name as given when it is
// absolute or the path is empty, else each path entry followed by the name,
// until the callback returns NULL. extraBytes are left free behind the name.
static const GeChar *ImagePathForAllFullNames(const GeChar *name, size_t extraBytes,
                                              ImagePathCallBack callBack, void *data)
{
    size_t nameLength = strlen(name);
    const GeChar *path = GEIMAGEGLOBAL(imagePath);
    if (_geOsPathIsAbsolute(name) || !path[0])
    {
        GeChar *fullName = ImageGetScratchMem(nameLength + extraBytes);
        if (!fullName)
            return NULL;
        memcpy(fullName, name, nameLength + 1);
        callBack(fullName, data);
        return name;
    }
    const GeChar *entry = path;
    while (*entry)
    {
        const GeChar *separator = strchr(entry, ';');
        size_t entryLength = separator ? (size_t)(separator - entry) : strlen(entry);
        // The scratch buffer may move when it grows; the path does not.
        GeChar *fullName = ImageGetScratchMem(nameLength + entryLength + extraBytes);
        if (!fullName)
            return NULL;
        memcpy(fullName, entry, entryLength);
        memcpy(fullName + entryLength, name, nameLength + 1);
        if (!callBack(fullName, data))
            return name;
        if (!separator)
            break;
        entry = separator + 1;
    }
    return name;
}

// The module's scratch buffer with room for size bytes; it grows to exactly
// the request and never shrinks.
static GeChar *ImageGetScratchMem(size_t size)
{
    GEASSERT(size > 0);
    if (size > (size_t)GEIMAGEGLOBAL(scratchMemSize))
    {
        GeChar *grown = size > 0x7FFFFFFF
                            ? NULL
                            : (GeChar *)GeRealloc(GEIMAGEGLOBAL(scratchMem), size,
                                                  geMEMHINTGROWABLE | geMEMHINTENGINE | 0x18);
        if (!grown)
        {
            GEERROR(E_GE_NOMEM, (GeInt32)size);
            return NULL;
        }
        GEIMAGEGLOBAL(scratchMem) = grown;
        GEIMAGEGLOBAL(scratchMemSize) = (GeInt32)size;
    }
    return GEIMAGEGLOBAL(scratchMem);
}

// The extension of the file part of a name (after any drive and folders),
// its dot included; NULL when the file part has none.
static const GeChar *ImageNameExtension(const GeChar *name)
{
    const GeChar *file = name;
    const GeChar *cut = strrchr(file, ':');
    if (cut)
        file = cut;
    cut = strrchr(file, '/');
    if (cut)
        file = cut;
    cut = strrchr(file, '\\');
    if (cut)
        file = cut;
    return strrchr(file, '.');
}

// The first format whose extension, in either stored case, is this one.
static GeImageFormat *ImageFindFormat(const GeChar *extension)
{
    for (GeImageFormat *format = GEIMAGEGLOBAL(imageFormats); format;
         format = format->nextFormat)
    {
        if (!strcmp(format->lowerCaseExtension, extension) ||
            !strcmp(format->upperCaseExtension, extension))
            return format;
    }
    return NULL;
}

// "." and at most 18 characters of the extension, terminated.
static void ImageBuildExtension(GeChar *key, const GeChar *extension)
{
    key[0] = '.';
    size_t length = strlen(extension);
    if (length > geIMAGEEXTENSIONSIZE - 2)
        length = geIMAGEEXTENSIONSIZE - 2;
    memcpy(key + 1, extension, length);
    key[1 + length] = '\0';
}

static const GeChar *ImageAttempRead(GeChar *fullName, void *data)
{
    ImageReadAttempt *attempt = (ImageReadAttempt *)data;
    if (GeFexist(fullName))
    {
        attempt->image = attempt->reader(fullName);
        if (attempt->image)
            return NULL;
    }
    return fullName;
}

static const GeChar *ImageDetermineExtender(GeChar *fullName, void *data)
{
    const GeChar **found = (const GeChar **)data;
    size_t length = strlen(fullName);
    for (GeImageFormat *format = GEIMAGEGLOBAL(imageFormats); format;
         format = format->nextFormat)
    {
        const GeChar *forms[2] = {format->lowerCaseExtension, format->upperCaseExtension};
        for (const GeChar *extension : forms)
        {
            strcpy(fullName + length, extension);
            if (GeFexist(fullName))
            {
                *found = extension;
                return NULL;
            }
        }
    }
    fullName[length] = '\0';
    return fullName;
}
