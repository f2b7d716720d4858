// crt_random.cpp - the C library's rand and srand as the platform's C
// runtime defines them (state = state x 214013 + 2531011 modulo 2^32, result
// = bits 16 to 30 of the state, first seed 1), so that every machine draws
// the same sequence from the same seed. Linking the program against this
// library replaces the host C library's generator. One state serves the
// whole process.
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {
std::atomic<uint32_t> state{1};
}

void srand(unsigned int seed) noexcept { state.store(seed); }

int rand(void) noexcept
{
    uint32_t current = state.load();
    uint32_t next;
    do {
        next = current * 214013u + 2531011u;
    } while (!state.compare_exchange_weak(current, next));
    return (int)((next >> 16) & 0x7FFF);
}
