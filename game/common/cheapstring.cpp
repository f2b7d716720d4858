// cheapstring.cpp - the heap string: every change makes a new block first
// and frees the old one after, so a string may be assigned or appended to
// itself.
#include "common/cheapstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// A new block holding a followed by b; NULL when both are empty.
char *Join(const char *a, const char *b)
{
    // Both lengths are taken before anything is allocated. The caller frees its old block only
    // after Join returns, so a or b may point into that block.
    size_t lengthA = a ? strlen(a) : 0;
    size_t lengthB = b ? strlen(b) : 0;
    // An empty result owns no block: Join("", nullptr) returns nullptr. The methods below treat a
    // NULL m_pText as "".
    if (lengthA + lengthB == 0)
    {
        return nullptr;
    }
    // The extra byte holds the terminator. For "ab" and "cd" this is 5 bytes.
    char *text = new char[lengthA + lengthB + 1];
    if (lengthA)
    {
        memcpy(text, a, lengthA);
    }
    if (lengthB)
    {
        memcpy(text + lengthA, b, lengthB);
    }
    text[lengthA + lengthB] = '\0';
    return text;
}

const char *TextOrEmpty(const char *text)
{
    return text ? text : "";
}
} // namespace

CHeapString::CHeapString() : m_pText(nullptr)
{
}

CHeapString::CHeapString(const char *text) : m_pText(Join(text, nullptr))
{
}

CHeapString::CHeapString(int number) : m_pText(nullptr)
{
    *this = number;
}

CHeapString::CHeapString(const CHeapString &other) : m_pText(Join(other.m_pText, nullptr))
{
}

CHeapString::~CHeapString()
{
    delete[] m_pText;
}

CHeapString &CHeapString::operator=(const char *text)
{
    // The copy is made before the old block is freed. Assigning a pointer into this string's own
    // text therefore reads it while it still exists.
    char *copy = Join(text, nullptr);
    delete[] m_pText;
    m_pText = copy;
    return *this;
}

CHeapString &CHeapString::operator=(int number)
{
    char digits[16];
    // 16 bytes hold any 32-bit int; the longest, -2147483648, is 11 characters.
    snprintf(digits, sizeof(digits), "%d", number);
    return *this = digits;
}

CHeapString &CHeapString::operator=(const CHeapString &other)
{
    return *this = other.m_pText;
}

CHeapString &CHeapString::operator+=(const char *text)
{
    // Appending nothing leaves the block untouched, so an empty string stays NULL.
    if (text == nullptr || text[0] == '\0')
    {
        return *this;
    }
    // text may point into m_pText, as in s += s. Joining before the delete turns "ab" into "abab".
    char *joined = Join(m_pText, text);
    delete[] m_pText;
    m_pText = joined;
    return *this;
}

CHeapString &CHeapString::operator+=(const CHeapString &other)
{
    return *this += other.m_pText;
}

int CHeapString::GetLength() const
{
    return m_pText ? (int)strlen(m_pText) : 0;
}

int CHeapString::ToInt() const
{
    // atoi reads only leading digits, so "12ab" gives 12 and "ab" gives 0.
    return m_pText ? atoi(m_pText) : 0;
}

const char *CHeapString::GetAt(int index) const
{
    // On an empty string the base is a static "", so index 0 yields "".
    return TextOrEmpty(m_pText) + index;
}

bool CHeapString::operator==(const char *text) const
{
    return strcmp(TextOrEmpty(m_pText), TextOrEmpty(text)) == 0;
}

bool CHeapString::operator==(const CHeapString &other) const
{
    return *this == other.m_pText;
}
