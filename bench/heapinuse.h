// heapinuse.h - what the reader benchmarks count as memory held: the bytes
// malloc hands out at the moment, small blocks and mapped ones alike.
#ifndef BENCH_HEAPINUSE_H
#define BENCH_HEAPINUSE_H

#include <malloc.h>

#include <cstddef>

inline size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

#endif
