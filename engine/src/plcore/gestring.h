// gestring.h - the engine's string-function table: 17 replaceable slots in
// the engine instance through which all engine text handling goes, and the
// engine's own case-insensitive compare, case conversions and searches.
//
// Call the slots through the macros, for instance
//   geSprintf(name, "%s.%d", base, index);
//   if (!geStricmp(a, b)) ...
#ifndef GESTRING_H
#define GESTRING_H

#include <cstdarg>
#include "plcore/getypes.h"

struct GeStringFunctions
{
    int (*sprintfFunc)(GeChar *buffer, const GeChar *format, ...);
    int (*vsprintfFunc)(GeChar *buffer, const GeChar *format, va_list argPtr);
    GeChar *(*strcpyFunc)(GeChar *dst, const GeChar *src);
    GeChar *(*strncpyFunc)(GeChar *dst, const GeChar *src, size_t n);
    GeChar *(*strcatFunc)(GeChar *dst, const GeChar *src);
    GeChar *(*strncatFunc)(GeChar *dst, const GeChar *src, size_t n);
    GeChar *(*strrchrFunc)(const GeChar *string, int findThis);
    GeChar *(*strchrFunc)(const GeChar *string, int findThis);
    GeChar *(*strstrFunc)(const GeChar *string, const GeChar *findThis);
    int (*strcmpFunc)(const GeChar *a, const GeChar *b);
    int (*strncmpFunc)(const GeChar *a, const GeChar *b, size_t n);
    int (*stricmpFunc)(const GeChar *a, const GeChar *b);
    size_t (*strlenFunc)(const GeChar *string);
    GeChar *(*struprFunc)(GeChar *string);
    GeChar *(*strlwrFunc)(GeChar *string);
    GeChar *(*strtokFunc)(GeChar *string, const GeChar *delimit);
    int (*sscanfFunc)(const GeChar *buffer, const GeChar *format, ...);
};

#define geSprintf(...) (GESRCGLOBAL(stringFunctions).sprintfFunc(__VA_ARGS__))
#define geVsprintf(b, f, a) (GESRCGLOBAL(stringFunctions).vsprintfFunc((b), (f), (a)))
#define geStrcpy(d, s) (GESRCGLOBAL(stringFunctions).strcpyFunc((d), (s)))
#define geStrncpy(d, s, n) (GESRCGLOBAL(stringFunctions).strncpyFunc((d), (s), (n)))
#define geStrcat(d, s) (GESRCGLOBAL(stringFunctions).strcatFunc((d), (s)))
#define geStrncat(d, s, n) (GESRCGLOBAL(stringFunctions).strncatFunc((d), (s), (n)))
#define geStrrchr(s, c) (GESRCGLOBAL(stringFunctions).strrchrFunc((s), (c)))
#define geStrchr(s, c) (GESRCGLOBAL(stringFunctions).strchrFunc((s), (c)))
#define geStrstr(s, f) (GESRCGLOBAL(stringFunctions).strstrFunc((s), (f)))
#define geStrcmp(a, b) (GESRCGLOBAL(stringFunctions).strcmpFunc((a), (b)))
#define geStrncmp(a, b, n) (GESRCGLOBAL(stringFunctions).strncmpFunc((a), (b), (n)))
#define geStricmp(a, b) (GESRCGLOBAL(stringFunctions).stricmpFunc((a), (b)))
#define geStrlen(s) (GESRCGLOBAL(stringFunctions).strlenFunc((s)))
#define geStrupr(s) (GESRCGLOBAL(stringFunctions).struprFunc((s)))
#define geStrlwr(s) (GESRCGLOBAL(stringFunctions).strlwrFunc((s)))
#define geStrtok(s, d) (GESRCGLOBAL(stringFunctions).strtokFunc((s), (d)))
#define geSscanf(...) (GESRCGLOBAL(stringFunctions).sscanfFunc(__VA_ARGS__))

// The engine's own string functions that fill slots 6, 7, 11, 13 and 14.
int StrICmp(const GeChar *a, const GeChar *b);
GeChar *StrUpr(GeChar *string);
GeChar *StrLwr(GeChar *string);
GeChar *StrChr(const GeChar *string, int findThis);
GeChar *StrRChr(const GeChar *string, int findThis);

BOOL _geStringOpen(void);
void _geStringClose(void);

// Frees a string allocated through the memory functions.
BOOL _geStringDestroy(GeChar *string);

#endif

// The macros above reach the engine instance.
#include "geengine.h"
