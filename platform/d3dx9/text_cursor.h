// text_cursor.h - a cursor over one line of shader assembly, shared by the
// vertex and pixel shader readers. Comments are already blanks when a line
// gets here (the assembler blanks them in its copy of the text), so the end
// of the line is its end.
#ifndef PLATFORM_D3DX9_TEXT_CURSOR_H
#define PLATFORM_D3DX9_TEXT_CURSOR_H

#include <cctype>
#include <string>

namespace dx {

struct Cursor {
    const char* p;
    const char* end;

    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    }
    bool atEnd()
    {
        skipSpace();
        return p >= end;
    }
    bool take(char c)
    {
        skipSpace();
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    // Letters and digits, lower-cased; with `underscores` also '_'.
    std::string word(bool underscores = true)
    {
        skipSpace();
        std::string w;
        while (p < end && (std::isalnum((unsigned char)*p) || (underscores && *p == '_')))
            w += char(std::tolower((unsigned char)*p++));
        return w;
    }
};

}  // namespace dx

#endif
