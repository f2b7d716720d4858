// mapfile.cpp - the map reader: the file read whole (it is small), then
// numbers taken one by one with range checks and no overflow.
#include "base/mapfile.h"

#include <climits>
#include <cstdio>
#include <string>

#include "common/ge/cacheerror.h"
#include "platform/path.h"

namespace
{
// Map files are a few hundred bytes: no map needs more than this, and what
// lies after the last type is never read.
const size_t kMaxFileBytes = 64 * 1024;

// Matches the six whitespace characters of isspace in the C locale, but takes a char directly and
// does not depend on the current locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Walks the text one whitespace-separated word at a time.
class NumberReader
{
public:
    NumberReader(const char *text, size_t length) : m_pText(text), m_uLength(length), m_uAt(0) {}

    enum Outcome
    {
        READ_NUMBER,
        READ_END,
        READ_NOT_A_NUMBER,
        READ_TOO_LARGE
    };

    // The next word as a number; word holds it (shortened) for messages.
    Outcome Next(GeInt32 *value, std::string *word)
    {
        while (m_uAt < m_uLength && IsSpace(m_pText[m_uAt]))
        {
            ++m_uAt;
        }
        // An empty text, or one holding only whitespace from here on, gives READ_END rather than a
        // malformed word.
        if (m_uAt == m_uLength)
        {
            return READ_END;
        }
        size_t start = m_uAt;
        while (m_uAt < m_uLength && !IsSpace(m_pText[m_uAt]))
        {
            ++m_uAt;
        }
        // Only the first 24 characters are kept for the message, so a huge word cannot bloat the
        // report; the conversion still sees the whole word.
        word->assign(m_pText + start, m_uAt - start < 24 ? m_uAt - start : 24);
        return Convert(m_pText + start, m_uAt - start, value);
    }

private:
    static Outcome Convert(const char *word, size_t length, GeInt32 *value)
    {
        size_t i = 0;
        bool negative = false;
        // Next only passes words of at least one character, so word[0] exists; one leading sign is
        // allowed.
        if (word[0] == '+' || word[0] == '-')
        {
            negative = word[0] == '-';
            ++i;
        }
        // A lone "+" or "-" has no digits and is not a number.
        if (i == length)
        {
            return READ_NOT_A_NUMBER;
        }
        long long magnitude = 0;
        for (; i < length; ++i)
        {
            if (word[i] < '0' || word[i] > '9')
            {
                return READ_NOT_A_NUMBER;
            }
            magnitude = magnitude * 10 + (word[i] - '0');
            // The magnitude stops one past INT_MAX + 1, so it stays far inside long long and
            // "-2147483648" can still be read. For example, "2147483648" passes here and is
            // refused below unless it is negative.
            if (magnitude > (long long)INT_MAX + 1)
            {
                return READ_TOO_LARGE;
            }
        }
        // Only a negative value may reach INT_MAX + 1. For example, "-2147483648" becomes INT_MIN,
        // while "+2147483648" is too large.
        if (!negative && magnitude > INT_MAX)
        {
            return READ_TOO_LARGE;
        }
        *value = (GeInt32)(negative ? -magnitude : magnitude);
        return READ_NUMBER;
    }

    const char *m_pText;
    size_t m_uLength;
    size_t m_uAt;
};

bool Refuse(const char *name, const std::string &reason)
{
    CacheReportRefused("map file", name, reason.c_str());
    return false;
}

// Why a word could not be the value described by what.
std::string BadWord(NumberReader::Outcome outcome, const std::string &word, const std::string &what)
{
    switch (outcome)
    {
    case NumberReader::READ_END:
        return "the file ends before " + what;
    case NumberReader::READ_TOO_LARGE:
        return "\"" + word + "\" for " + what + " is past the integer range";
    default:
        return "\"" + word + "\" for " + what + " is not a whole number";
    }
}
} // namespace

bool ParseMapText(const char *text, size_t length, const char *name, MapData *map)
{
    NumberReader reader(text, length);
    GeInt32 size = 0;
    std::string word;
    NumberReader::Outcome outcome = reader.Next(&size, &word);
    if (outcome != NumberReader::READ_NUMBER)
    {
        return Refuse(name, BadWord(outcome, word, "the board size"));
    }
    // The size must be odd and from 1 to 7. For example, 4 and 9 are refused and 5 is read, which
    // fits the 8 x 8 grid.
    if (size < 1 || size > MAP_LARGEST_SIZE || size % 2 == 0)
    {
        return Refuse(name, "board size " + std::to_string(size) + " (expected an odd number from 1 to 7)");
    }
    // The tiles are filled into a local copy, so a refusal partway leaves the caller's map
    // unchanged.
    MapData read = {};
    read.iSize = size;
    for (GeInt32 i = 0; i < size; ++i)
    {
        for (GeInt32 j = 0; j < size; ++j)
        {
            const std::string what = "tile (" + std::to_string(i) + ", " + std::to_string(j) + ")";
            GeInt32 type = 0;
            outcome = reader.Next(&type, &word);
            if (outcome != NumberReader::READ_NUMBER)
            {
                return Refuse(name, BadWord(outcome, word, what));
            }
            // The size has been checked to be at most 7, so i and j always index inside the 8 x 8
            // grid.
            if (type < 0 || type >= MAP_TILE_TYPES)
            {
                return Refuse(name, what + " has type " + std::to_string(type) + " (expected 0 to 6)");
            }
            read.iType[i][j] = type;
        }
    }
    *map = read;
    return true;
}

bool ReadMapFile(const char *path, MapData *map)
{
    if (path == nullptr)
    {
        return false;
    }
    FILE *file = PlatformFopen(path, "rt");
    if (file == nullptr)
    {
        return Refuse(path, "the file cannot be opened");
    }
    std::string text;
    char buffer[4096];
    size_t got = 0;
    // Reading stops once at least 64 KiB is held, and the text can run up to one buffer past that.
    // Any bytes never read could only follow the last type the parser needs.
    while (text.size() < kMaxFileBytes && (got = fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        text.append(buffer, got);
    }
    // The error flag is taken before fclose, since the stream cannot be queried after it is
    // closed.
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
    {
        return Refuse(path, "the file cannot be read");
    }
    // Only the size and the N x N types are parsed, so any text after them is ignored.
    return ParseMapText(text.data(), text.size(), path, map);
}
