// getextureimpl.h - what the texture module's files share: the argument
// checks. Not for use outside the texture module.
#ifndef GETEXTUREIMPL_H
#define GETEXTUREIMPL_H

#include "getexture.h"

#define TEXTUREASSERTS(texture)                                              \
    do {                                                                     \
        GEASSERT(textureModule.numInstances);                                \
        GEASSERT(texture);                                                   \
        GEASSERT(0 < (texture->refCount));                                   \
    } while (0)

#define TEXDICTASSERTS(dict)                                                 \
    do {                                                                     \
        GEASSERT(textureModule.numInstances);                                \
        GEASSERT(dict);                                                      \
        GEASSERT((((const GeObject *)(dict))->type)==(6));                   \
    } while (0)

// Dictionary parts of the module's open and close: the dictionary free list,
// and the default dictionary (made current at open, destroyed at close if
// it still exists).
BOOL _geTexDictionaryCreateFreeList(void);
BOOL _geTexDictionaryOpenDefault(void);
void _geTexDictionaryCloseDefault(void);

#endif
