// random.h - the generator's own random numbers: a small generator
// (SplitMix64), so that every file comes out the same on every run and every
// machine whatever the standard library, and a starting value taken from a
// file's name, so that each file is made on its own whatever else is made
// with it.
#ifndef TOOLS_ASSETGEN_RANDOM_H
#define TOOLS_ASSETGEN_RANDOM_H

#include <cstdint>
#include <string>

class AssetRandom
{
public:
    explicit AssetRandom(uint64_t seed) : state(seed) {}
    explicit AssetRandom(const std::string &name) : state(SeedOf(name)) {}

    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), from the top 24 bits so that floats hold it exactly.
    float Unit() { return (float)(Next() >> 40) / 16777216.0f; }
    float Range(float low, float high) { return low + (high - low) * Unit(); }
    int Below(int count) { return (int)(Next() % (uint64_t)count); }

    // FNV-1a of the name.
    static uint64_t SeedOf(const std::string &name)
    {
        uint64_t hash = 0xCBF29CE484222325ull;
        for (unsigned char c : name)
            hash = (hash ^ c) * 0x100000001B3ull;
        return hash;
    }

private:
    uint64_t state;
};

#endif
