// getypes.h - the engine's basic scalar types, BOOL and the pointer-sized
// helpers that every engine header builds on.
#ifndef GETYPES_H
#define GETYPES_H

#include <cstddef>
#include <cstdint>

// BOOL is the platform's int; both this header and the platform stand-ins may
// declare it, which C++ allows for an identical typedef.
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef float GeReal;
typedef int8_t GeInt8;
typedef uint8_t GeUInt8;
typedef int16_t GeInt16;
typedef uint16_t GeUInt16;
typedef int32_t GeInt32;
typedef uint32_t GeUInt32;
typedef int64_t GeInt64;
typedef uint64_t GeUInt64;
typedef char GeChar;
typedef BOOL GeBool;

// Integers that hold pointers (handles, callback data) are pointer-sized.
typedef intptr_t GeIntPtr;
typedef uintptr_t GeUIntPtr;

#endif
