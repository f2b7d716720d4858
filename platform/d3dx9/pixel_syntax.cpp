// pixel_syntax.cpp - reading a line of ps_1_x assembly (see pixel_syntax.h).
// Names and letters are matched without regard to case, as the platform's
// assembler does; channels may be named rgba or xyzw.
#include "pixel_syntax.h"

#include <cctype>
#include <cstdlib>

#include "platform/d3d9.h"
#include "text_cursor.h"

namespace dx {

namespace {

// Maps a channel letter to its index 0 to 3, taking both the rgba and the xyzw name of each
// channel; anything else gives -1, which readChannels reports as a bad swizzle or mask.
int channelOf(char c)
{
    switch (c) {
    case 'r': case 'x': return 0;
    case 'g': case 'y': return 1;
    case 'b': case 'z': return 2;
    case 'a': case 'w': return 3;
    default: return -1;
    }
}

bool fail(std::string* error, const std::string& why)
{
    *error = why;
    return false;
}

bool readRegister(Cursor& c, PixelOperand* o, std::string* error)
{
    c.skipSpace();
    std::string w;
    if (c.p < c.end && std::isalpha((unsigned char)*c.p)) w += char(std::tolower((unsigned char)*c.p++));
    while (c.p < c.end && std::isdigit((unsigned char)*c.p) && w.size() < 4) w += *c.p++;
    // Only a letter with one or two digits passes: "t3" and "c12" do, while "c123" stops reading
    // at four characters and is refused, and a bare letter is too short; the number's range is
    // left to the assembler.
    if (w.size() < 2 || w.size() > 3) return fail(error, w.empty() ? "missing register" : "unknown register '" + w + "'");
    switch (w[0]) {
    case 'r': o->type = D3DSPR_TEMP; break;
    case 'v': o->type = D3DSPR_INPUT; break;
    case 'c': o->type = D3DSPR_CONST; break;
    case 't': o->type = D3DSPR_TEXTURE; break;
    default: return fail(error, "unknown register '" + w + "'");
    }
    o->number = std::atoi(w.c_str() + 1);
    return true;
}

// The letters after a '.': 1 to 4 channel names.
bool readChannels(Cursor& c, int channels[4], int* count, std::string* error)
{
    std::string w = c.word(false);
    if (w.empty() || w.size() > 4) return fail(error, "bad swizzle or write mask '." + w + "'");
    for (size_t i = 0; i < w.size(); ++i)
        if ((channels[i] = channelOf(w[i])) < 0) return fail(error, "bad swizzle or write mask '." + w + "'");
    // A short swizzle repeats its last channel ('.x' reads as '.xxxx').
    for (size_t i = w.size(); i < 4; ++i) channels[i] = channels[w.size() - 1];
    *count = int(w.size());
    return true;
}

bool readDestination(Cursor& c, PixelOperand* o, std::string* error)
{
    if (!readRegister(c, o, error)) return false;
    if (!c.take('.')) return true;
    int channels[4], n = 0;
    if (!readChannels(c, channels, &n, error)) return false;
    o->mask = 0;
    for (int i = 0; i < n; ++i) {
        // Channels must rise strictly: ".rb" gives mask 1 | 4 = 5, while ".br" and ".rr" are
        // refused.
        if (i > 0 && channels[i] <= channels[i - 1]) return fail(error, "write mask channels out of order");
        o->mask |= 1 << channels[i];
    }
    return true;
}

// Reads an optional '-', an optional "1-", the register, then a _bias or _bx2 suffix and a swizzle
// in either order, each at most once; a second of either ends the loop and is left for
// readPixelLine to report.
bool readSource(Cursor& c, PixelOperand* o, std::string* error)
{
    const bool negate = c.take('-');
    bool complement = false;
    c.skipSpace();
    if (c.p + 1 < c.end && c.p[0] == '1' && c.p[1] == '-') {
        c.p += 2;
        complement = true;
    }
    if (!readRegister(c, o, error)) return false;
    int suffix = 0;   // D3DSPSM_BIAS or D3DSPSM_SIGN, >> 24
    bool swizzled = false;
    for (;;) {
        // Suffix codes 2 and 4 are D3DSPSM_BIAS and D3DSPSM_SIGN shifted down by 24; the 1 added
        // for a '-' below makes 3 and 5, their negated forms.
        if (c.p < c.end && *c.p == '_' && !suffix) {
            ++c.p;
            std::string w = c.word(false);
            if (w == "bias")
                suffix = 2;
            else if (w == "bx2")
                suffix = 4;
            else
                return fail(error, "unknown source modifier '_" + w + "'");
        } else if (c.p < c.end && *c.p == '.' && !swizzled) {
            ++c.p;
            int channels[4], n = 0;
            if (!readChannels(c, channels, &n, error)) return false;
            o->swizzle = 0;
            // Two bits per channel, first letter lowest: ".g" reads as gggg, 1 + 4 + 16 + 64 =
            // 0x55.
            for (int i = 0; i < 4; ++i) o->swizzle |= channels[i] << (2 * i);
            swizzled = true;
        } else {
            break;
        }
    }
    if (complement && (negate || suffix)) return fail(error, "1- takes no other modifier");
    // 6 is D3DSPSM_COMP >> 24, the 1- complement.
    o->modifier = complement ? 6 : suffix + (negate ? 1 : 0);
    return true;
}

// Copies up to 39 characters that may belong to a number and converts them with strtof; the read
// is accepted only when something was copied and nothing is left over but one trailing 'f', as in
// "1.5f".
bool readNumber(Cursor& c, float* out, std::string* error)
{
    c.skipSpace();
    char text[40];
    size_t n = 0;
    while (c.p < c.end && n + 1 < sizeof text &&
           (std::isdigit((unsigned char)*c.p) || *c.p == '.' || *c.p == '-' || *c.p == '+' || *c.p == 'e' ||
            *c.p == 'E' || *c.p == 'f'))
        text[n++] = *c.p++;
    text[n] = '\0';
    char* stop = nullptr;
    *out = std::strtof(text, &stop);
    if (n == 0 || (*stop != '\0' && !(stop[0] == 'f' && stop[1] == '\0')))
        return fail(error, std::string("bad number '") + text + "'");
    return true;
}

// Splits "mul_x2_sat" into the mnemonic and its instruction modifiers.
bool readMnemonic(const std::string& word, PixelLine* out, std::string* error)
{
    // Each '_'-separated part after the first is a modifier, _sat once and one shift once:
    // "mul_x2_sat" gives mul, shift 1 and saturate, while "mul_x2_x4" or a trailing '_' is
    // refused.
    size_t cut = word.find('_');
    out->mnemonic = word.substr(0, cut);
    while (cut != std::string::npos) {
        size_t next = word.find('_', cut + 1);
        std::string m = word.substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1);
        int shift = m == "x2" ? 1 : m == "x4" ? 2 : m == "d2" ? 15 : 0;
        if (m == "sat" && !out->saturate)
            out->saturate = true;
        else if (shift && !out->shift)
            out->shift = shift;
        else
            return fail(error, "unknown instruction modifier '_" + m + "'");
        cut = next;
    }
    if (out->mnemonic.empty()) return fail(error, "expected an instruction");
    return true;
}

}  // namespace

bool isBlankPixelLine(const char* begin, const char* end)
{
    // atEnd skips only spaces, tabs and carriage returns, so any other character makes the line
    // non-blank.
    Cursor c = {begin, end};
    return c.atEnd();
}

bool readPixelLine(const char* begin, const char* end, PixelLine* out, std::string* error)
{
    Cursor c = {begin, end};
    *out = PixelLine();
    out->coissue = c.take('+');
    // Read with underscores, so the modifiers arrive attached for readMnemonic to split.
    if (!readMnemonic(c.word(true), out, error)) return false;
    out->isDefinition = out->mnemonic == "def";
    if (c.atEnd()) return true;
    if (out->isDefinition) {
        if (!readDestination(c, &out->operands[0], error)) return false;
        out->operandCount = 1;
        for (int k = 0; k < 4; ++k)
            if (!c.take(',') || !readNumber(c, &out->numbers[k], error))
                return error->empty() ? fail(error, "def takes a register and four numbers") : false;
    } else {
        do {
            if (out->operandCount == 4) return fail(error, "too many operands");
            PixelOperand& o = out->operands[out->operandCount];
            if (!(out->operandCount == 0 ? readDestination(c, &o, error) : readSource(c, &o, error))) return false;
            ++out->operandCount;
        } while (c.take(','));
    }
    // Leftover text, such as a fifth number after def or a second swizzle, is reported by its
    // first character.
    if (!c.atEnd()) return fail(error, std::string("unexpected '") + *c.p + "'");
    return true;
}

}  // namespace dx
