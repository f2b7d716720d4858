// gestring.cpp - fills the engine's string-function table and provides the
// engine's own case-insensitive compare, case conversions and searches.
#include "plcore/gestring.h"

#include <cstdio>
#include <cstring>

#include "geengine.h"

static GeChar LowerAscii(GeChar c);
static GeChar UpperAscii(GeChar c);
static GeChar *StringFind(const GeChar *string, const GeChar *findThis);

// Every slot of the string-function table is filled, either with the C library function of the
// same purpose or with this file's replacements. The call always returns TRUE.
BOOL _geStringOpen(void)
{
    GeStringFunctions *funcs = &GESRCGLOBAL(stringFunctions);
    funcs->sprintfFunc = sprintf;
    funcs->vsprintfFunc = vsprintf;
    funcs->strcpyFunc = strcpy;
    funcs->strncpyFunc = strncpy;
    funcs->strcatFunc = strcat;
    funcs->strncatFunc = strncat;
    funcs->strrchrFunc = StrRChr;
    funcs->strchrFunc = StrChr;
    funcs->strstrFunc = StringFind;
    funcs->strcmpFunc = strcmp;
    funcs->strncmpFunc = strncmp;
    funcs->stricmpFunc = StrICmp;
    funcs->strlenFunc = strlen;
    funcs->struprFunc = StrUpr;
    funcs->strlwrFunc = StrLwr;
    funcs->strtokFunc = strtok;
    funcs->sscanfFunc = sscanf;
    return TRUE;
}

// Opening only stores function pointers, so there is nothing to undo.
void _geStringClose(void)
{
}

// Letters are compared after mapping A to Z onto a to z, and the result is the difference of the
// first mismatched characters taken as signed. For example, "abc" against "ABD" gives 'c' - 'd',
// which is -1.
int StrICmp(const GeChar *a, const GeChar *b)
{
    if (!a || !b)
        return 0;
    for (;; a++, b++)
    {
        GeChar ca = LowerAscii(*a);
        GeChar cb = LowerAscii(*b);
        if (ca != cb)
            return (int)(GeInt8)ca - (int)(GeInt8)cb;
        if (ca == '\0')
            return 0;
    }
}

// Changes the string in place and returns the same pointer. Only the ASCII letters a to z change.
GeChar *StrUpr(GeChar *string)
{
    if (string)
        for (GeChar *c = string; *c; c++)
            *c = UpperAscii(*c);
    return string;
}

GeChar *StrLwr(GeChar *string)
{
    if (string)
        for (GeChar *c = string; *c; c++)
            *c = LowerAscii(*c);
    return string;
}

// The terminator counts as part of the string, so searching for 0 finds it.
GeChar *StrChr(const GeChar *s, int findThis)
{
    GEASSERT(NULL != s);
    if (!s)
        return NULL;
    for (;; s++)
    {
        if (*s == (GeChar)findThis)
            return (GeChar *)s;
        if (*s == '\0')
            return NULL;
    }
}

// Scans the whole string and keeps the last match. The match test comes before the terminator
// test, so searching for 0 returns the terminator itself.
GeChar *StrRChr(const GeChar *s, int findThis)
{
    GEASSERT(NULL != s);
    if (!s)
        return NULL;
    const GeChar *found = NULL;
    for (;; s++)
    {
        if (*s == (GeChar)findThis)
            found = s;
        if (*s == '\0')
            return (GeChar *)found;
    }
}

// Always returns TRUE.
BOOL _geStringDestroy(GeChar *string)
{
    GEASSERT(string);
    GeFree(string);
    return TRUE;
}

// Only 'A' to 'Z' are mapped, so the result does not depend on the C locale, as tolower's does.
static GeChar LowerAscii(GeChar c)
{
    return (c >= 'A' && c <= 'Z') ? (GeChar)(c - 'A' + 'a') : c;
}

static GeChar UpperAscii(GeChar c)
{
    return (c >= 'a' && c <= 'z') ? (GeChar)(c - 'a' + 'A') : c;
}

// strstr has const and non-const overloads in C++; the slot needs one.
static GeChar *StringFind(const GeChar *string, const GeChar *findThis)
{
    return (GeChar *)strstr(string, findThis);
}
