// manifest.h - the record of a generated set beside it: the generator's
// fingerprint and each file's path, size and checksum, closed by a checksum
// of the record itself so that a damaged manifest reads as no manifest.
#ifndef TOOLS_ASSETGEN_MANIFEST_H
#define TOOLS_ASSETGEN_MANIFEST_H

#include <cstdint>
#include <map>
#include <string>

struct ManifestFile
{
    uint64_t size = 0;
    uint32_t checksum = 0;
};

struct Manifest
{
    std::string fingerprint;
    std::map<std::string, ManifestFile> files;
};

// FALSE when the file is missing, damaged or of another layout.
bool ReadManifest(const std::string &file, Manifest *manifest);
// Written beside and renamed over, so that no reader sees half of it.
bool WriteManifest(const std::string &file, const Manifest &manifest);
// A file's size and CRC-32; FALSE when it cannot be read.
bool ChecksumFile(const std::string &file, ManifestFile *record);
// CRC-32 of bytes, continued from a previous value.
uint32_t Checksum(uint32_t crc, const void *bytes, size_t size);

#endif
