// cheapstring.h - a string held in one heap block (NULL while empty),
// copied on assignment and grown by appending.
#ifndef GAME_COMMON_CHEAPSTRING_H
#define GAME_COMMON_CHEAPSTRING_H

class CHeapString
{
public:
    CHeapString();
    CHeapString(const char *text);
    CHeapString(int number);
    CHeapString(const CHeapString &other);
    virtual ~CHeapString();

    CHeapString &operator=(const char *text);
    CHeapString &operator=(int number);
    CHeapString &operator=(const CHeapString &other);
    CHeapString &operator+=(const char *text);
    CHeapString &operator+=(const CHeapString &other);

    int GetLength() const;
    int ToInt() const;
    const char *GetAt(int index) const;
    // An empty string equals NULL and "".
    bool operator==(const char *text) const;
    bool operator==(const CHeapString &other) const;

private:
    char *m_pText;
};

#endif
