// Pass 3: the cleaned text to bytecode.
#include <cstring>
#include <string>
#include <vector>

#include "vsk_sjis.h"
#include "vskcomp_internal.h"

namespace vskcomp {
namespace {

// An operator's source spelling and the byte it compiles to; ReadOperator matches the spelling at
// the read position and writes the byte.
struct Operator {
    const char* text;
    BYTE code;
};
// Two-character operators are tried first.
const Operator kOperators[] = {
    {"==", VSKCODE_EQ},     {"!=", VSKCODE_NE},        {">=", VSKCODE_GE},  {"<=", VSKCODE_LE},
    {"&&", VSKCODE_ANDAND}, {"||", VSKCODE_OROR},      {"++", VSKCODE_INC}, {"--", VSKCODE_DEC},
    {"=", VSKCODE_ASSIGN},  {"!", VSKCODE_NOT},        {">", VSKCODE_GT},   {"<", VSKCODE_LT},
    {"&", VSKCODE_AND},     {"|", VSKCODE_OR},         {"+", VSKCODE_ADD},  {"-", VSKCODE_SUB},
    {"*", VSKCODE_MUL},     {"/", VSKCODE_DIV},        {"%", VSKCODE_MOD},  {"^", VSKCODE_POWER},
    {"?", VSKCODE_IDIV},    {"\\", VSKCODE_REFERENCE}, {"~", VSKCODE_XOR},
};

// Digits and upper-case letters, the characters of library and command names (pass 1 has already
// upper-cased a-z outside strings).
bool IsNameChar(BYTE c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Recursive-descent writer: Block reads statements, Expression alternates operands and operators,
// and OperandBody turns each operand into a string, number, bracket, variable or call, with calls
// recursing into Expression for arguments and into Block for brace blocks. Everything is read
// through the job's lpold and appended to one Output.
class Compiler {
  public:
    // The output starts as large as the source text, but at least 4096 bytes, and grows when
    // needed.
    Compiler(tagCOMPBLOCK* job)
        : job_(job), out_(job->hwnd, job->oldsize > 4096 ? job->oldsize : 4096) {}

    // Fails at once if the first allocation failed; the outermost block is closed by the source's
    // ending 0 byte.
    bool Run() { return out_.ok() && Block(0); }
    // Call only after Run succeeded; otherwise the destructor frees what was written.
    void Give() { out_.give(job_); }

  private:
    BYTE At(size_t k = 0) const { return Peek(job_, k); }
    void Next(size_t n = 1) { job_->lpold += n; }
    int Line() const { return S().line; }
    void SkipLineFeeds() { VSKCOMP_CheckLineFeed(job_); }
    // Every statement and operand may write this much without asking for room.
    bool Room() { return out_.room(2048); }

    // Reads statements up to `closing` without consuming it, so the caller steps over the "}".
    // Writes a line marker whenever line feeds precede a statement, and a 0 byte at the end.
    bool Block(BYTE closing) {
        for (;;) {
            if (At() == '\n') {
                SkipLineFeeds();
                if (!out_.byte(VSKCODE_LINE) || !out_.u16(uint32_t(Line()))) return false;
            }
            if (At() == closing) break;
            if (At() == 0) return Fail(VSKCOMP_ERR_BRACKETS);  // a "}" block never closed
            // Taken before the expression, so a missing ";" is reported at the line where the
            // statement began.
            int line = Line();
            if (!Expression()) return false;
            SkipLineFeeds();
            if (At() != ';') return Fail(VSKCOMP_ERR_SEMICOLON, line);
            Next();
        }
        return out_.byte(VSKCODE_END);
    }

    // Writes operand, operator, operand and so on in source order, leaving precedence to the
    // reader: "$A+2*3" gives 0E 41 A5 02 02 A2 02 03. The terminator is left unread for the caller
    // to check.
    bool Expression() {
        for (;;) {
            SkipLineFeeds();
            int line = Line();
            if (!Operand()) return false;
            SkipLineFeeds();
            BYTE c = At();
            // A 0 byte ends it too, so an unterminated statement fails at Block's ";" check.
            if (c == 0 || c == ',' || c == ';' || c == ')' || c == ']') return true;
            const Operator* op = ReadOperator();
            if (!op) return Fail(VSKCOMP_ERR_SEMICOLON, line);
            if (!out_.byte(op->code)) return false;
            // "++" and "--" are postfix and end the expression, so no operand follows them.
            if (op->code == VSKCODE_INC || op->code == VSKCODE_DEC) return true;
        }
    }

    // The first match in table order wins, so ">=" becomes 0xB5 rather than 0xB3 and an "=".
    const Operator* ReadOperator() {
        for (const Operator& op : kOperators) {
            size_t n = std::strlen(op.text);
            if (vskcomp::At(job_, op.text, n)) {
                Next(n);
                return &op;
            }
        }
        return nullptr;
    }

    // Caps nesting through every recursive path at kMaxDepth with a bracket error, and reserves
    // 2048 bytes before the operand is written.
    bool Operand() {
        if (depth_ >= kMaxDepth) return Fail(VSKCOMP_ERR_BRACKETS);
        ++depth_;
        bool ok = Room() && OperandBody();
        --depth_;
        return ok;
    }

    // A string or a "\" reference takes no prefix; otherwise "!" and then "-" may come first, in
    // that order only, and a unary "+" is dropped.
    bool OperandBody() {
        if (At() == '"') return String();
        if (At() == '\\') {
            Next();
            return out_.byte(VSKCODE_REFERENCE) && Variable();
        }
        if (At() == '!') {
            Next();
            if (!out_.byte(VSKCODE_NOT)) return false;
        }
        if (At() == '+') {
            Next();
        } else if (At() == '-') {
            Next();
            if (!out_.byte(VSKCODE_NEGATE)) return false;
        }
        BYTE c = At();
        // A leading "." also starts a number, as in ".5".
        if ((c >= '0' && c <= '9') || c == '.') return Number();
        if (c == '(') {
            Next();
            if (!out_.byte(VSKCODE_PAREN) || !Expression()) return false;
            if (At() != ')') return Fail(VSKCOMP_ERR_SYNTAX);
            Next();
            return out_.byte(VSKCODE_END);
        }
        // Anything that is not a string, number, bracket or variable is read as a command call.
        if (c == '#' || c == '$') return Variable();
        return Call();
    }

    bool String() {
        std::vector<WORD> units;
        for (Next(); At() != '"'; Next()) {
            BYTE c = At();
            if (c == 0) return Fail(VSKCOMP_ERR_CONTROL);
            // A lead byte before the closing quote stands alone, so the string still ends
            // where pass 2 saw it end.
            if (vsk::IsLeadByte(c) && At(1) && At(1) != '"') {
                // A lead byte and its trail byte form one unit, so 0x82 then 0xA0 gives 0x82A0.
                units.push_back(WORD(c << 8 | At(1)));
                Next();
            } else {
                units.push_back(c);
            }
            // The limit counts units, not bytes.
            if (units.size() > kMaxLiteral) return Fail(VSKCOMP_ERR_LONGSTRING);
        }
        Next();
        if (!out_.byte(VSKCODE_STRING) || !out_.u16(uint32_t(units.size()))) return false;
        for (WORD u : units)
            if (!out_.u16(u)) return false;
        return out_.u16(0);
    }

    // Copies up to 63 characters that may belong to a number, lets VSKFAQ_GetNumber parse them and
    // advances only past what it consumed. It then writes the shortest form: 100 gives 02 64 and
    // 300 gives 03 2C 01.
    bool Number() {
        char text[64];
        size_t n = 0;
        for (BYTE c = At();
             n + 1 < sizeof text && (IsNameChar(c) || c == '.' || (c >= 'a' && c <= 'z'));
             c = At(n))
            text[n++] = char(c);
        text[n] = 0;
        tagVALUE v{};
        LPCSTR rest = VSKFAQ_GetNumber(nullptr, &v, text);
        if (!rest) return Fail(VSKCOMP_ERR_SYNTAX);
        Next(size_t(rest - text));
        DWORD integer = VskFaqHigh(&v), fraction = VskFaqLow(&v);
        if (fraction) return out_.byte(VSKCODE_FIXED) && out_.u32(integer) && out_.u32(fraction);
        // A sign never reaches here, because OperandBody has already written it as 0x94.
        if (integer == 0) return out_.byte(VSKCODE_ZERO);
        if (integer <= 127) return out_.byte(VSKCODE_INT8) && out_.byte(BYTE(integer));
        if (integer <= 32767) return out_.byte(VSKCODE_INT16) && out_.u16(integer);
        return out_.byte(VSKCODE_INT32) && out_.u32(integer);
    }

    // "#" or "$" followed by an operand selects a system or user variable by that operand, while
    // "$" followed by '@'..'Z' names a local slot by that letter. An optional "[expression]"
    // follows, closed by 0x00.
    bool Variable() {
        BYTE c = At();
        if (c == '#' || (c == '$' && !(At(1) >= '@' && At(1) <= 'Z'))) {
            Next();
            if (!out_.byte(c == '#' ? VSKCODE_SYSTEM : VSKCODE_USER)) return false;
            // Any failure of the slot operand is reported as the index error.
            if (!Operand()) return Fail(VSKCOMP_ERR_INDEX);
        } else if (c == '$') {
            if (!out_.byte(VSKCODE_LOCAL) || !out_.byte(At(1))) return false;
            Next(2);
        } else {
            return Fail(VSKCOMP_ERR_VARIABLE);
        }
        if (At() != '[') return true;
        Next();
        if (!out_.byte(VSKCODE_INDEX) || !Expression()) return false;
        if (At() != ']') return Fail(VSKCOMP_ERR_BRACKETS);
        Next();
        return out_.byte(VSKCODE_END);
    }

    bool Name(std::string* name) {
        name->clear();
        while (IsNameChar(At())) {
            // A 33rd character fails; an empty name fails below.
            if (name->size() == 32) return Fail(VSKCOMP_ERR_LONGNAME);
            name->push_back(char(At()));
            Next();
        }
        return !name->empty() || Fail(VSKCOMP_ERR_NAME);
    }

    // Reserves and zeroes the 29-byte record, writes names, arguments and blocks behind it, then
    // patches in the offsets. For "PRINT(1)" lib is 29, and "STANDARD" with its 0 takes 9 bytes,
    // so func is 38 and the arguments start at 44.
    bool Call() {
        size_t record = out_.pos();
        if (!out_.byte(VSKCODE_CALL) || !out_.room(VSKFUNC_SIZE)) return false;
        for (int i = 1; i < VSKFUNC_SIZE; ++i) out_.byte(0);
        std::string lib, func;
        if (!Name(&lib)) return false;
        if (At() == ':') {
            Next();
            if (!Name(&func)) return false;
        } else {
            func = lib;
            lib = "STANDARD";
        }
        // Offsets count from the 0x0F byte, so they stay valid when growing moves the buffer.
        auto offset = [&] { return uint32_t(out_.pos() - record); };
        uint32_t libAt = offset();
        if (!out_.bytes(lib.c_str(), lib.size() + 1)) return false;
        uint32_t funcAt = offset();
        if (!out_.bytes(func.c_str(), func.size() + 1)) return false;
        if (At() != '(') return Fail(VSKCOMP_ERR_OPEN);
        Next();
        uint32_t argAt = offset();
        int count = 0;
        // "()" gives count 0 and a single 0 byte, not one empty argument.
        if (At() == ')') {
            Next();
            if (!out_.byte(VSKCODE_END)) return false;
        } else {
            for (;;) {
                SkipLineFeeds();
                // An argument left empty before "," or ")" is a lone 0 byte, so "F(,1)" has count
                // 2.
                if (At() != ',' && At() != ')' && !Expression()) return false;
                SkipLineFeeds();
                if (!out_.byte(VSKCODE_END)) return false;
                if (++count > 26) return Fail(VSKCOMP_ERR_TOOMANY);
                if (At() == ',') {
                    Next();
                    continue;
                }
                if (At() != ')') return Fail(VSKCOMP_ERR_ARGUMENTS);
                Next();
                break;
            }
        }
        uint32_t onTrue = 0, onFalse = 0;
        SkipLineFeeds();
        // Brace blocks are taken only after the argument list; onTrue points at the block's first
        // byte, after the "{".
        if (At() == '{') {
            onTrue = offset();
            Next();
            if (!Block('}')) return false;
            Next();
            SkipLineFeeds();
            if (vskcomp::At(job_, "ELSE", 4)) {
                onFalse = offset();
                Next(4);
                SkipLineFeeds();
                if (At() != '{') return Fail(VSKCOMP_ERR_ELSE);
                Next();
                if (!Block('}')) return false;
                Next();
            }
        }
        // Patched last, little-endian; the end offset is the first byte after everything the call
        // wrote.
        out_.patch32(record + 1, libAt);
        out_.patch32(record + 5, funcAt);
        out_.patch32(record + 9, argAt);
        out_.patch32(record + 13, uint32_t(count));
        out_.patch32(record + 17, onTrue);
        out_.patch32(record + 21, onFalse);
        out_.patch32(record + 25, offset());
        return true;
    }

    tagCOMPBLOCK* job_;
    Output out_;
    int depth_ = 0;
};

}  // namespace
}  // namespace vskcomp

using namespace vskcomp;

int WINAPI VSKCOMP_Pass3(tagCOMPBLOCK* job) {
    if (!job) return 0;
    // Resets the shared state for pass 3, counting lines from the job's starting line.
    S() = State{0, 3, job->line, job->line, {}};
    job->lpold = job->lpoldtop;
    job->lpnewtop = job->lpnew = nullptr;
    job->newsize = 0;
    Compiler compiler(job);
    if (!compiler.Run()) return 0;
    compiler.Give();
    // The old text is freed only after the new code has been handed over.
    DropOld(job);
    return 1;
}
