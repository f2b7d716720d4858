// text.cpp - narrow to wide text. The program's narrow text is UTF-8 (its
// ANSI code page too); wide characters are the host's 32-bit wchar_t.
#include "internal.h"

namespace {

// Decodes one UTF-8 sequence at s (n bytes left); 0xFFFD and one byte for a
// malformed one. Returns the bytes used.
int DecodeUtf8(const unsigned char *s, int n, uint32_t *code, bool *valid)
{
    *valid = true;
    unsigned char c = s[0];
    int length;
    uint32_t value;
    if (c < 0x80) {
        *code = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        value = c & 0x07;
    } else {
        length = 0;
        value = 0;
    }
    if (length == 0 || length > n) {
        *valid = false;
        *code = 0xFFFD;
        return 1;
    }
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            *valid = false;
            *code = 0xFFFD;
            return 1;
        }
        value = (value << 6) | (s[i] & 0x3F);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        *valid = false;
        *code = 0xFFFD;
        return 1;
    }
    *code = value;
    return length;
}

} // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar)
{
    if ((CodePage != CP_ACP && CodePage != CP_UTF8) || (dwFlags & ~(DWORD)MB_ERR_INVALID_CHARS) ||
        !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1: the text and its terminator.
    int length = cbMultiByte == -1 ? (int)std::strlen(lpMultiByteStr) + 1 : cbMultiByte;
    const unsigned char *s = (const unsigned char *)lpMultiByteStr;
    int written = 0;
    for (int i = 0; i < length;) {
        uint32_t code;
        bool valid;
        i += DecodeUtf8(s + i, length - i, &code, &valid);
        if (!valid && (dwFlags & MB_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        if (cchWideChar > 0) {
            if (written == cchWideChar) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            lpWideCharStr[written] = (WCHAR)code;
        }
        ++written;
    }
    return written;
}
