// manifest.cpp - the manifest as lines of text:
//   assetgen manifest 1
//   fingerprint <text>
//   file <size> <checksum> <path>    (one per file, paths in order)
//   end <checksum of every line above>
#include "assetgen/manifest.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <zlib.h>

namespace
{
// ReadManifest accepts a file only when its first line equals this text exactly.
const char *const kHeader = "assetgen manifest 1";
} // namespace

// Chains zlib's crc32 over the bytes, starting from crc, so a caller can feed a file block by
// block. A crc of 0 starts afresh, and a size of 0 returns crc unchanged.
uint32_t Checksum(uint32_t crc, const void *bytes, size_t size)
{
    const Bytef *at = (const Bytef *)bytes;
    while (size > 0)
    {
        // zlib takes the length as a uInt, so larger buffers go in parts of at most 2^30 bytes.
        uInt part = size > (1u << 30) ? (1u << 30) : (uInt)size;
        crc = (uint32_t)crc32(crc, at, part);
        at += part;
        size -= part;
    }
    return crc;
}

// The size and CRC are filled in even when a read error stops the loop, so callers must trust
// record only when this returns true.
bool ChecksumFile(const std::string &file, ManifestFile *record)
{
    FILE *in = fopen(file.c_str(), "rb");
    if (!in)
        return false;
    std::vector<unsigned char> buffer(1 << 16);
    uint32_t crc = 0;
    uint64_t size = 0;
    size_t got;
    // fread returns 0 both at end of file and on error; ferror below tells the two apart.
    while ((got = fread(buffer.data(), 1, buffer.size(), in)) > 0)
    {
        crc = Checksum(crc, buffer.data(), got);
        size += got;
    }
    bool ok = !ferror(in);
    fclose(in);
    record->size = size;
    record->checksum = crc;
    return ok;
}

bool ReadManifest(const std::string &file, Manifest *manifest)
{
    // Parses into a local Manifest and assigns it only after the end line checks out, so on any
    // failure *manifest is left untouched.
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return false;
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // Every line ends in a line break, the end line too.
    if (text.empty() || text.back() != '\n')
        return false;
    std::istringstream in(text);
    std::string line, body;
    Manifest read;
    bool header = false, closed = false;
    // getline drops each '\n'; body adds it back so that body matches the exact text WriteManifest
    // checksummed.
    while (std::getline(in, line))
    {
        if (closed)
            return false; // nothing may follow the end line
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (!header)
        {
            if (line != kHeader)
                return false;
            header = true;
        }
        else if (word == "fingerprint")
        {
            // "fingerprint " is 12 characters, so the rest of the line, spaces and all, is kept;
            // "fingerprint abc" gives "abc", and a bare "fingerprint" gives "".
            read.fingerprint = line.size() > 12 ? line.substr(12) : "";
        }
        else if (word == "file")
        {
            ManifestFile record;
            std::string checksum, path;
            // The size is decimal and the checksum must be exactly 8 characters, read as hex.
            if (!(words >> record.size >> checksum) || checksum.size() != 8)
                return false;
            record.checksum = (uint32_t)strtoul(checksum.c_str(), nullptr, 16);
            // What remains starts with the one separating space; dropping only that space keeps
            // paths that themselves begin with or contain spaces. A later line with the same path
            // replaces the earlier one.
            std::getline(words, path);
            if (path.size() < 2 || path[0] != ' ')
                return false;
            read.files[path.substr(1)] = record;
        }
        else if (word == "end")
        {
            std::string checksum;
            words >> checksum;
            char expected[16];
            // The comparison is textual, so the stored checksum must be 8 lower-case hex digits,
            // as WriteManifest prints it.
            snprintf(expected, sizeof(expected), "%08" PRIx32, Checksum(0, body.data(), body.size()));
            if (checksum != expected)
                return false;
            closed = true;
            // Skips the append below, so the end line is never part of its own checksum.
            continue;
        }
        else
        {
            return false;
        }
        body += line + "\n";
    }
    if (!closed)
        return false;
    *manifest = read;
    return true;
}

bool WriteManifest(const std::string &file, const Manifest &manifest)
{
    std::string body = std::string(kHeader) + "\nfingerprint " + manifest.fingerprint + "\n";
    // The map yields paths in sorted order, which is the order the lines are written in.
    for (const auto &entry : manifest.files)
    {
        char line[64];
        snprintf(line, sizeof(line), "file %" PRIu64 " %08" PRIx32 " ", entry.second.size, entry.second.checksum);
        body += line + entry.first + "\n";
    }
    char end[32];
    snprintf(end, sizeof(end), "end %08" PRIx32 "\n", Checksum(0, body.data(), body.size()));
    body += end;
    // Written whole to file + ".new" and then renamed onto file.
    std::string temporary = file + ".new";
    FILE *out = fopen(temporary.c_str(), "wb");
    if (!out)
        return false;
    bool ok = fwrite(body.data(), 1, body.size(), out) == body.size();
    ok = (fclose(out) == 0) && ok;
    return ok && rename(temporary.c_str(), file.c_str()) == 0;
}
