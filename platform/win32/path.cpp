// path.cpp - turns the program's Windows-style paths into host paths (see
// platform/path.h): both separators, a leading one absolute, and each
// component that does not exist as written matched without regard to case.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "platform/path.h"

namespace {

// The entry of dir whose name equals name without regard to ASCII case; the
// first in byte order when several do, so the choice never depends on the
// order the directory lists them in.
bool FindCaseInsensitive(const std::string &dir, const std::string &name, std::string *found)
{
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    // any tells whether found holds a match yet, so found's earlier content is ignored until the
    // first match. After that, a later match replaces it only when strcmp puts it first. For
    // "data" with entries "Data" and "DATA", "DATA" wins because 'A' sorts before 'a'.
    bool any = false;
    while (dirent *entry = readdir(d)) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0)
            continue;
        if (!any || std::strcmp(entry->d_name, found->c_str()) < 0)
            *found = entry->d_name;
        any = true;
    }
    closedir(d);
    return any;
}

bool Exists(const std::string &path)
{
    struct stat st;
    // lstat does not follow a final symbolic link, so a dangling link still counts as existing and
    // is taken as written.
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

namespace win32 {

std::string ResolvePath(const char *path)
{
    std::string text(path);
    for (char &c : text)
        if (c == '\\')
            c = '/';
    bool absolute = !text.empty() && text[0] == '/';
    bool trailing = text.size() > 1 && text.back() == '/';

    std::vector<std::string> parts;
    size_t start = 0;
    // The test is <= rather than <, so the text after the last separator is also split off. "a/b"
    // gives "a" and "b", and empty text gives one empty part.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        // Doubled separators and "." parts are dropped. ".." is kept and resolved like any other
        // name.
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }

    std::string result = absolute ? "/" : "";
    // Once a component cannot be found, there is no directory to search any more, so it and all
    // later components are appended as written.
    bool resolving = true; // every component so far exists
    for (const std::string &part : parts) {
        std::string dir = result;
        std::string candidate = result + part;
        if (resolving && !Exists(candidate)) {
            std::string found;
            // ".." is never matched by case. If "x/.." does not exist, the rest of the path stays
            // as written.
            if (part != ".." && FindCaseInsensitive(dir, part, &found))
                candidate = dir + found;
            else
                resolving = false;
        }
        result = candidate + "/";
    }
    if (result.size() > 1 && result.back() == '/' && !trailing)
        result.pop_back();
    // Input such as "." or "./" leaves no parts, which yields "."; empty input stays empty.
    if (result.empty())
        result = text.empty() ? "" : ".";
    return result;
}

} // namespace win32

BOOL PlatformResolvePath(const char *path, char *out, size_t outSize)
{
    if (!path || !out || outSize == 0)
        return FALSE;
    std::string resolved = win32::ResolvePath(path);
    // The size check counts the terminating NUL. When the buffer is too small, out is left
    // unwritten and FALSE is returned.
    if (resolved.size() + 1 > outSize)
        return FALSE;
    std::memcpy(out, resolved.c_str(), resolved.size() + 1);
    return TRUE;
}

BOOL PlatformResolvePathW(const WCHAR *path, char *out, size_t outSize)
{
    if (!path)
        return FALSE;
    std::string narrow;
    for (const WCHAR *c = path; *c; ++c) {
        // Each WCHAR is taken as one code point and encoded as UTF-8. For example, 0xE9 becomes
        // 0xC3 0xA9. Values in the surrogate range or above 0x10FFFF become U+FFFD, so a surrogate
        // pair yields two replacement characters.
        uint32_t code = (uint32_t)*c;
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        if (code < 0x80) {
            narrow += (char)code;
        } else if (code < 0x800) {
            narrow += (char)(0xC0 | (code >> 6));
            narrow += (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            narrow += (char)(0xE0 | (code >> 12));
            narrow += (char)(0x80 | ((code >> 6) & 0x3F));
            narrow += (char)(0x80 | (code & 0x3F));
        } else {
            narrow += (char)(0xF0 | (code >> 18));
            narrow += (char)(0x80 | ((code >> 12) & 0x3F));
            narrow += (char)(0x80 | ((code >> 6) & 0x3F));
            narrow += (char)(0x80 | (code & 0x3F));
        }
    }
    return PlatformResolvePath(narrow.c_str(), out, outSize);
}

FILE *PlatformFopen(const char *path, const char *mode)
{
    if (!path || !mode) {
        errno = EINVAL;
        return NULL;
    }
    std::string hostMode;
    // The text-mode letter 't' is removed and every other letter is kept, so "rt" opens as "r" and
    // "rb" stays "rb".
    for (const char *c = mode; *c; ++c)
        if (*c != 't')
            hostMode += *c;
    return fopen(win32::ResolvePath(path).c_str(), hostMode.c_str());
}
