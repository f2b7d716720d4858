// shader_syntax.cpp - reading shader assembly text (see shader_syntax.h).
// Register names and letters are matched without regard to case, as the
// platform's assembler does.
#include "shader_syntax.h"

#include <cctype>
#include <cstdlib>

#include "platform/d3d9.h"
#include "text_cursor.h"

namespace dx {

namespace {

// True when s holds one to four decimal digits from `from` on, so empty or five-digit numbers are
// refused and the std::stoi calls on them stay in range.
bool isDigits(const std::string& s, size_t from)
{
    if (from >= s.size() || s.size() - from > 4) return false;
    for (size_t i = from; i < s.size(); ++i)
        if (!std::isdigit((unsigned char)s[i])) return false;
    return true;
}

int laneOf(char c)
{
    switch (c) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    default: return -1;
    }
}

// The letters after a '.', 1 to 4 of x, y, z, w.
bool readLetters(Cursor& c, int lanes[4], int* count, std::string* error)
{
    // Read with underscores, so "x_y" reaches laneOf whole and is refused; lanes past `count` are
    // left for the caller to fill.
    std::string w = c.word();
    if (w.empty() || w.size() > 4) {
        *error = "bad swizzle or write mask '." + w + "'";
        return false;
    }
    for (size_t i = 0; i < w.size(); ++i) {
        lanes[i] = laneOf(w[i]);
        if (lanes[i] < 0) {
            *error = "bad swizzle or write mask '." + w + "'";
            return false;
        }
    }
    *count = int(w.size());
    return true;
}

// The inside of c[...] (or cN[...], N counted in `sum`): a sum of integer
// literals and at most one a0 lane or aL.
bool readIndex(Cursor& c, Operand* o, int sum, std::string* error)
{
    // Terms are joined by '+': "c[a0.x + 12]" gives lane 0 and number 12, "c12[a0.x]" arrives with
    // sum 12, and "c[1 + 5]" gives 6; a second a0 or aL term is refused.
    do {
        std::string term = c.word();
        if (term == "al") {
            if (o->relative) {
                *error = "bad relative address";
                return false;
            }
            o->relative = true;
            // Lane 4 lies outside a0's lanes 0 to 3 and so marks the loop counter.
            o->relativeLane = kLoopCounterLane;
        } else if (term == "a0") {
            if (o->relative || !c.take('.')) {
                *error = "bad relative address";
                return false;
            }
            int lanes[4], n = 0;
            if (!readLetters(c, lanes, &n, error)) return false;
            if (n != 1) {
                *error = "a relative address names one component of a0";
                return false;
            }
            o->relative = true;
            o->relativeLane = lanes[0];
        } else if (isDigits(term, 0)) {
            // Each term has at most four digits and the total is checked after every term, so it
            // stays within 0xFFFF and never overflows.
            sum += std::stoi(term);
            if (sum > 0xFFFF) {
                *error = "constant index out of range";
                return false;
            }
        } else {
            *error = "bad constant index '" + term + "'";
            return false;
        }
    } while (c.take('+'));
    if (!c.take(']')) {
        *error = "missing ']'";
        return false;
    }
    o->number = sum;
    return true;
}

bool readRegister(Cursor& c, Operand* o, std::string* error)
{
    std::string w = c.word();
    if (w == "opos") {
        o->type = D3DSPR_RASTOUT, o->number = D3DSRO_POSITION;
    } else if (w == "ofog") {
        o->type = D3DSPR_RASTOUT, o->number = D3DSRO_FOG;
    } else if (w.compare(0, 2, "od") == 0 && isDigits(w, 2)) {
        o->type = D3DSPR_ATTROUT, o->number = std::stoi(w.substr(2));
    } else if (w.compare(0, 2, "ot") == 0 && isDigits(w, 2)) {
        o->type = D3DSPR_TEXCRDOUT, o->number = std::stoi(w.substr(2));
    } else if (w == "opts") {
        o->type = D3DSPR_RASTOUT, o->number = D3DSRO_POINT_SIZE;
    } else if (w == "a0") {
        o->type = D3DSPR_ADDR, o->number = 0;
    } else if (w == "al") {
        o->type = D3DSPR_LOOP, o->number = 0;
    } else if (w == "c" || (w[0] == 'c' && isDigits(w, 1) && c.take('['))) {
        // c[index] or cN[index]; a plain cN is read below.
        o->type = D3DSPR_CONST;
        if (w == "c" && !c.take('[')) {
            *error = "bad register 'c'";
            return false;
        }
        return readIndex(c, o, w == "c" ? 0 : std::stoi(w.substr(1)), error);
    } else if (!w.empty() && std::string("vrcibl").find(w[0]) != std::string::npos && isDigits(w, 1)) {
        const int types[] = {D3DSPR_INPUT, D3DSPR_TEMP, D3DSPR_CONST, D3DSPR_CONSTINT, D3DSPR_CONSTBOOL, D3DSPR_LABEL};
        o->type = types[std::string("vrcibl").find(w[0])];
        o->number = std::stoi(w.substr(1));
    } else {
        *error = w.empty() ? "missing register" : "unknown register '" + w + "'";
        return false;
    }
    return true;
}

// A number as constant definitions write it: an optional sign, digits with
// an optional point and exponent.
bool readNumber(Cursor& c, Operand* o, std::string* error)
{
    // Gathers an optional sign, then letters, digits, points and any sign right after e or E, so
    // "1e-3" stays one token; strtod must use all of it, so "1.5f" is refused, as is a token over
    // 64 characters.
    const char* start = c.p;
    std::string text;
    if (c.p < c.end && (*c.p == '-' || *c.p == '+')) text += *c.p++;
    while (c.p < c.end && (std::isalnum((unsigned char)*c.p) || *c.p == '.' ||
                           ((*c.p == '-' || *c.p == '+') && (c.p[-1] == 'e' || c.p[-1] == 'E'))))
        text += *c.p++;
    char* stop = nullptr;
    o->value = std::strtod(text.c_str(), &stop);
    if (text.size() > 64 || stop != text.c_str() + text.size()) {
        *error = "bad number '" + std::string(start, c.p) + "'";
        return false;
    }
    o->literal = true;
    return true;
}

// Looks without moving the cursor: an optional sign, then a digit or point, so "-1" is a literal
// while "-r0" goes on as a negated register.
bool startsNumber(const Cursor& c)
{
    const char* p = c.p;
    if (p < c.end && (*p == '-' || *p == '+')) ++p;
    return p < c.end && (std::isdigit((unsigned char)*p) || *p == '.');
}

bool readOperand(Cursor& c, bool destination, Operand* o, std::string* error)
{
    if (!destination) {
        c.skipSpace();
        if (startsNumber(c)) return readNumber(c, o, error);
        // The word is read on a copy so that, when it is not true or false, the register is read
        // again from the same place.
        Cursor ahead = c;
        std::string w = ahead.word();
        if (w == "true" || w == "false") {
            c = ahead;
            o->literal = true;
            o->value = w == "true" ? 1.0 : 0.0;
            return true;
        }
    }
    // A '-' before a destination is not taken, so readRegister finds no word and reports a missing
    // register.
    if (!destination && c.take('-')) o->negate = true;
    if (!readRegister(c, o, error)) return false;
    if (!c.take('.')) return true;
    int lanes[4] = {}, n = 0;
    if (!readLetters(c, lanes, &n, error)) return false;
    o->hasSuffix = true;
    o->suffixLetters = n;
    if (destination) {
        o->mask = 0;
        for (int i = 0; i < n; ++i) {
            // Write mask lanes must rise strictly: ".xz" gives 1 | 4 = 5, while ".zx" and ".xx"
            // are refused.
            if (i > 0 && lanes[i] <= lanes[i - 1]) {
                *error = "write mask components out of order";
                return false;
            }
            o->mask |= 1 << lanes[i];
        }
    } else {
        o->swizzle = 0;
        // Two bits per lane, first letter lowest, later lanes repeating the last letter: ".xy"
        // packs x, y, y, y as 0 + 4 + 16 + 64 = 0x54.
        for (int i = 0; i < 4; ++i) o->swizzle |= lanes[i < n ? i : (n > 0 ? n - 1 : 0)] << (2 * i);
    }
    return true;
}

}  // namespace

void blankComments(std::string* text)
{
    std::string& t = *text;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ';' || (t[i] == '/' && i + 1 < t.size() && t[i + 1] == '/')) {
            while (i < t.size() && t[i] != '\n') t[i++] = ' ';
        } else if (t[i] == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            t[i] = t[i + 1] = ' ';
            for (i += 2; i < t.size() && !(t[i] == '*' && i + 1 < t.size() && t[i + 1] == '/'); ++i)
                if (t[i] != '\n') t[i] = ' ';
            // The loop stops short of the end only at a '*' with a '/' after it, so both are
            // blanked here; ++i plus the outer loop's step moves past the '/'.
            if (i < t.size()) t[i] = t[i + 1] = ' ', ++i;
        }
    }
}

// Gathers letters, digits, '_' and '.', lower-cased with '.' turned to '_', so "PS.1.1" becomes
// "ps_1_1"; an empty name or anything left after it gives false.
bool readVersion(const char* begin, const char* end, std::string* name)
{
    Cursor c = {begin, end};
    c.skipSpace();
    name->clear();
    while (c.p < c.end && (std::isalnum((unsigned char)*c.p) || *c.p == '_' || *c.p == '.'))
        *name += *c.p == '.' ? '_' : char(std::tolower((unsigned char)*c.p)), ++c.p;
    return !name->empty() && c.atEnd();
}

bool readLine(const char* begin, const char* end, Line* out, std::string* error)
{
    Cursor c = {begin, end};
    *out = Line();
    out->mnemonic = c.word();
    if (out->mnemonic.empty()) {
        *error = "expected an instruction";
        return false;
    }
    if (c.atEnd()) return true;
    do {
        if (out->operandCount == kMaxOperands) {
            *error = "too many operands";
            return false;
        }
        Operand& o = out->operands[out->operandCount];
        if (!readOperand(c, out->operandCount == 0, &o, error)) return false;
        ++out->operandCount;
    } while (c.take(','));
    if (!c.atEnd()) {
        *error = std::string("unexpected '") + *c.p + "'";
        return false;
    }
    return true;
}

}  // namespace dx
