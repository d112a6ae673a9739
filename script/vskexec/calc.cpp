// The expression evaluator: one expression of the bytecode into one value. Operators combine
// by their binding levels (higher binds tighter, equal levels from the left); assignment takes
// the whole rest of the expression; commands are operands and are called from here. A block's
// statements run here too, one loop beside the compiled programs of their script.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "vskexec_internal.h"

using namespace vskexec;

namespace {

const BYTE* ReadOperand(tagVALUAREA* ctx, const BYTE* p, tagVALUE* out);

// Whole numbers in the value library's form, computed here for the common operators so that a
// statement on numbers calls nothing: sign-magnitude, the fraction 0. Anything else (a
// fraction, a result out of range, another type) goes to the value library, which also says
// what is wrong.
constexpr DWORD kSign = 0x80000000u;
constexpr DWORD kMagnitude = 0x7FFFFFFFu;

bool IsWhole(const tagVALUE& v) { return v.mode == VSK_MODE_NUMBER && VskFaqLow(&v) == 0; }
int64_t WholeOf(const tagVALUE& v) {
    int64_t i = VskFaqHigh(&v) & kMagnitude;
    return (VskFaqHigh(&v) & kSign) ? -i : i;
}
// Stores a whole number whose magnitude is in range; zero carries no sign.
void StoreWhole(tagVALUE* v, int64_t x) {
    VskSetDword(v, 0, x < 0 ? DWORD(-x) | kSign : DWORD(x));
    VskSetDword(v, 1, 0);
}
bool InRange(int64_t x) { return x >= -int64_t(VSK_NUMBER_MAX) && x <= int64_t(VSK_NUMBER_MAX); }

// A fresh number as the value library makes it (its other words 0).
void MakeWhole(tagVALUE* out, int64_t x) {
    *out = tagVALUE{};
    out->mode = VSK_MODE_NUMBER;
    StoreWhole(out, x);
}

bool MakeInteger(tagVALUAREA* ctx, tagVALUE* out, int32_t v) {
    if (InRange(v)) {
        MakeWhole(out, v);
        return true;
    }
    return VSKFAQ_Number(ctx, out, v == 0 ? 0 : 1, v, 0) != 0;
}

// The slot a resolved variable names, or nullptr outside its block (the value library's rule).
tagVALUE* SlotOf(const tagVALUEBLOCK& block, int index) {
    if (!block.lpvalue) return nullptr;
    int64_t raw = int64_t(index) + block.offset;
    if (raw < 0 || raw >= block.count) return nullptr;
    return block.lpvalue + raw;
}

// Whether comparison `op` (EQ, NE, GT, LT, GE or LE) holds between two whole numbers.
bool Holds(BYTE op, int64_t a, int64_t b) {
    return op == VSKCODE_EQ   ? a == b
           : op == VSKCODE_NE ? a != b
           : op == VSKCODE_GT ? a > b
           : op == VSKCODE_LT ? a < b
           : op == VSKCODE_GE ? a >= b
                              : a <= b;
}

// Combines two whole numbers where the result is whole and in range. False leaves `acc` as it
// was, for the value library to do the operation.
bool CombineWhole(BYTE op, tagVALUE* acc, const tagVALUE& right) {
    if (!IsWhole(*acc) || !IsWhole(right)) return false;
    int64_t a = WholeOf(*acc), b = WholeOf(right);
    int64_t r = 0;
    switch (op) {
        case VSKCODE_ADD:
            r = a + b;
            break;
        case VSKCODE_SUB:
            r = a - b;
            break;
        case VSKCODE_MUL: {
            // The sign of the product follows the operands' sign bits (a zero keeps none).
            bool negative = ((VskFaqHigh(acc) ^ VskFaqHigh(&right)) & kSign) != 0;
            int64_t m = (a < 0 ? -a : a) * (b < 0 ? -b : b);
            r = negative ? -m : m;
            break;
        }
        case VSKCODE_MOD: {
            int64_t d = b < 0 ? -b : b;
            if (d == 0) return false;
            int64_t m = (a < 0 ? -a : a) % d;
            r = (VskFaqHigh(acc) & kSign) ? -m : m;
            break;
        }
        case VSKCODE_EQ:
        case VSKCODE_NE:
        case VSKCODE_GT:
        case VSKCODE_LT:
        case VSKCODE_GE:
        case VSKCODE_LE: {
            const bool holds = Holds(op, a, b);
            MakeWhole(acc, holds ? -1 : 0);
            return true;
        }
        default:
            return false;
    }
    if (!InRange(r)) return false;
    StoreWhole(acc, r);
    return true;
}

// A postfix ++ or -- right after a variable: the variable moves by one; the value already
// read is the one before.
const BYTE* Postfix(tagVALUAREA* ctx, const BYTE* p, const tagVALUEBLOCK& block, int index) {
    if (*p != VSKCODE_INC && *p != VSKCODE_DEC) return p;
    tagVALUE v{}, one{};
    if (!VSKVAL_Get(ctx, &block, index, &v)) return nullptr;
    MakeInteger(ctx, &one, 1);
    int ok = *p == VSKCODE_INC ? VSKFAQ_Add(ctx, &v, &one) : VSKFAQ_Sub(ctx, &v, &one);
    if (ok != 1 || !VSKVAL_Set(ctx, &block, index, &v)) return nullptr;
    return p + 1;
}

// The value of a resolved variable (a copy the caller owns), then its postfix step at `p`.
const BYTE* ValueOf(tagVALUAREA* ctx, const BYTE* p, const tagVALUEBLOCK& block, int index,
                    tagVALUE* out) {
    const tagVALUE* slot = SlotOf(block, index);
    if (!slot) {
        VSKVAL_Get(ctx, &block, index, nullptr);  // for its message
        return nullptr;
    }
    if (!CopyInto(ctx, out, slot)) return nullptr;
    return *p == VSKCODE_INC || *p == VSKCODE_DEC ? Postfix(ctx, p, block, index) : p;
}

const BYTE* ReadVariable(tagVALUAREA* ctx, const BYTE* p, tagVALUE* out) {
    tagVALUEBLOCK block{};
    int index = 0;
    p = ResolveVariable(ctx, p, &block, &index);
    return p ? ValueOf(ctx, p, block, index, out) : nullptr;
}

// Fills the frame from the call's argument codes and calls the command.
const BYTE* Call(tagVALUAREA* ctx, const BYTE* record, tagVALUE* out) {
    tagFUNC f = VskReadFunc(record);
    tagVALUE slots[VSK_ARGFRAME_SLOTS] = {};
    tagVALUEBLOCK frame{slots, VSK_ARGFRAME_SLOTS, 0};
    const BYTE* a = record + f.arg;
    bool ok = f.count >= 0 && f.count < VSK_ARGFRAME_SLOTS;
    for (int k = 1; ok && k <= f.count; ++k) {
        const BYTE* start = a;
        if (*a == VSKCODE_REFERENCE) {
            tagVALUEBLOCK block{};
            int index = 0;
            a = ResolveVariable(ctx, a + 1, &block, &index);
            if (a) VskSetVaq(&slots[k], &block, index);
        } else if (*a != VSKCODE_END) {
            a = VSKEXEC_Calc(ctx, a, &slots[k]);
        } else {
            slots[k].mode = VSK_MODE_OMITTED;
        }
        ok = a != nullptr;
        if (ok) {
            slots[k].reserved = reinterpret_cast<DWORD_PTR>(start);
            ++a;  // the argument's closing 0
        }
    }
    int result = 0;
    if (ok) {
        MakeInteger(ctx, &slots[0], f.count + 1);
        slots[0].reserved = reinterpret_cast<DWORD_PTR>(record);
        if (f.count + 1 < VSK_ARGFRAME_SLOTS) slots[f.count + 1].mode = VSK_MODE_OMITTED;
        result = CallCommand(ctx, record, f, &frame);
    }
    for (int k = 1; k < VSK_ARGFRAME_SLOTS; ++k) Release(ctx, &slots[k]);
    if (!result) {
        Release(ctx, &slots[0]);
        return nullptr;
    }
    Release(ctx, out);
    *out = slots[0];
    out->reserved = 0;
    return record + f.end;
}

const BYTE* ReadOperand(tagVALUAREA* ctx, const BYTE* p, tagVALUE* out) {
    bool notOp = false, negate = false;
    if (*p == VSKCODE_NOT) {
        notOp = true;
        ++p;
    }
    if (*p == VSKCODE_NEGATE) {
        negate = true;
        ++p;
    }
    switch (*p) {
        case VSKCODE_ZERO:
            Release(ctx, out);
            MakeInteger(ctx, out, 0);
            ++p;
            break;
        case VSKCODE_INT8:
            Release(ctx, out);
            MakeInteger(ctx, out, int8_t(p[1]));
            p += 2;
            break;
        case VSKCODE_INT16:
            Release(ctx, out);
            MakeInteger(ctx, out, int16_t(Read16(p + 1)));
            p += 3;
            break;
        case VSKCODE_INT32:
            Release(ctx, out);
            if (!MakeInteger(ctx, out, int32_t(Read32(p + 1)))) return nullptr;
            p += 5;
            break;
        case VSKCODE_FIXED:
            Release(ctx, out);
            if (!VSKFAQ_Number(ctx, out, 1, int(Read32(p + 1)), Read32(p + 5))) return nullptr;
            p += 9;
            break;
        case VSKCODE_STRING: {
            int n = Read16(p + 1);
            WORD units[VSK_WORDBUF + 1];
            if (n > VSK_WORDBUF) n = VSK_WORDBUF;
            for (int i = 0; i < n; ++i) units[i] = Read16(p + 3 + 2 * i);
            units[n] = 0;
            Release(ctx, out);
            if (!VSKSTR_SetWord(ctx, out, units)) return nullptr;
            p += 3 + 2 * Read16(p + 1) + 2;
            break;
        }
        case VSKCODE_SYSTEM:
        case VSKCODE_USER:
        case VSKCODE_LOCAL:
            p = ReadVariable(ctx, p, out);
            break;
        case VSKCODE_PAREN:
            p = VSKEXEC_Calc(ctx, p + 1, out);
            if (p) ++p;  // where the ')' stood
            break;
        case VSKCODE_CALL:
            p = Call(ctx, p, out);
            break;
        default:
            break;
    }
    if (!p) return nullptr;
    if (out->mode == VSK_MODE_NUMBER) {
        if (notOp && !VSKFAQ_Not(ctx, out)) return nullptr;
        if (negate) VSKFAQ_Neg(ctx, out);
    }
    return p;
}

// Combines acc with right by the operator `op`. False when the value library refused.
bool Combine(tagVALUAREA* ctx, BYTE op, tagVALUE* acc, tagVALUE* right) {
    if (CombineWhole(op, acc, *right)) return true;
    int c = 0;
    switch (op) {
        case VSKCODE_POWER: {
            if (right->mode == VSK_MODE_NUMBER && VskFaqLow(right) != 0) {
                Message(ctx, "べき乗数は整数しか設定できません。");
                return false;
            }
            int n = 0;
            return VSKFAQ_Int(ctx, right, &n) && VSKFAQ_Power(ctx, acc, n);
        }
        case VSKCODE_MUL:
            return VSKFAQ_Mul(ctx, acc, right) == 1;
        case VSKCODE_DIV:
            return VSKFAQ_Div(ctx, acc, right) == 1;
        case VSKCODE_IDIV:
            if (VSKFAQ_Div(ctx, acc, right) != 1) return false;
            VskSetDword(acc, 1, 0);
            return true;
        case VSKCODE_MOD:
            return VSKFAQ_Mod(ctx, acc, right) == 1;
        case VSKCODE_ADD:
            // A join past 999 units gives -1 after its message, which is no failure: the left
            // string stays as it was and the expression goes on.
            return VSKFAQ_Add(ctx, acc, right) != 0;
        case VSKCODE_SUB:
            return VSKFAQ_Sub(ctx, acc, right) == 1;
        case VSKCODE_EQ:
        case VSKCODE_NE:
        case VSKCODE_GT:
        case VSKCODE_LT:
        case VSKCODE_GE:
        case VSKCODE_LE: {
            if (VSKFAQ_Comp(ctx, acc, right, &c) != 1) return false;
            bool holds = op == VSKCODE_EQ   ? c == 0
                         : op == VSKCODE_NE ? c != 0
                         : op == VSKCODE_GT ? c > 0
                         : op == VSKCODE_LT ? c < 0
                         : op == VSKCODE_GE ? c >= 0
                                            : c <= 0;
            Release(ctx, acc);
            VSKFAQ_Bool(ctx, acc, holds);
            return true;
        }
        case VSKCODE_AND:
            return VSKFAQ_And(ctx, acc, right) == 1;
        case VSKCODE_OR:
            return VSKFAQ_Or(ctx, acc, right) == 1;
        case VSKCODE_XOR:
            return VSKFAQ_Xor(ctx, acc, right) == 1;
        case VSKCODE_ANDAND:
        case VSKCODE_OROR: {
            int ok =
                op == VSKCODE_ANDAND ? VSKFAQ_And(ctx, acc, right) : VSKFAQ_Or(ctx, acc, right);
            if (ok != 1) return false;
            VskSetDword(acc, 1, 0);
            if (VskFaqHigh(acc) != 0) VskSetDword(acc, 0, 1);
            return true;
        }
    }
    return true;
}

// One operator and its right side, which first takes every operator that binds tighter.
const BYTE* Precedence(tagVALUAREA* ctx, BYTE op, tagVALUE* acc, const BYTE* p) {
    tagVALUE right{};
    p = ReadOperand(ctx, p, &right);
    while (p && *p >= 0x80 && VskOperatorLevel(*p) > VskOperatorLevel(op))
        p = Precedence(ctx, *p, &right, p + 1);
    if (p && !Combine(ctx, op, acc, &right)) p = nullptr;
    Release(ctx, &right);
    return p;
}

// A variable's number written as a plain integer (as the compiler writes $A and $12): read
// straight from the code, without making a value of it. False for any other expression.
bool ConstantSlot(const BYTE** p, int* slot) {
    const BYTE* q = *p;
    switch (*q) {
        case VSKCODE_ZERO:
            *slot = 0;
            *p = q + 1;
            return true;
        case VSKCODE_INT8:
            *slot = int8_t(q[1]);
            *p = q + 2;
            return true;
        case VSKCODE_INT16:
            *slot = int16_t(Read16(q + 1));
            *p = q + 3;
            return true;
    }
    return false;
}

bool IsVariable(BYTE code) {
    return code == VSKCODE_SYSTEM || code == VSKCODE_USER || code == VSKCODE_LOCAL;
}

// The evaluator's short way for expressions on whole numbers alone (constants, variables
// holding whole numbers, parentheses, + - * % and the comparisons). An expression it takes is
// compiled once into a short program for a small stack of whole numbers, with the constants
// read and the variables' slot numbers taken from the code, and an operator whose right side
// is one constant or one variable made one step; a loaded script keeps the programs of its
// expressions by their offset in the code. Running one reads and changes nothing until the
// final store: whatever it does not take (another type, a fraction, a negative zero, a result
// out of range, a slot outside its block) makes it give up, and the long way evaluates the
// expression from its start. The value record it ends in is the one the long way would make,
// that of the first operand's variable (or a fresh number).
enum class OpCode : BYTE {
    Constant,         // push n
    Variable,         // push the variable n of `block`
    Not,              // the top's bits inverted
    Negate,           // the top negated
    Combine,          // the top two combined by `op`
    CombineConstant,  // the top combined by `op` with n
    CombineVariable,  // the top combined by `op` with the variable n of `block`
};
enum Block : BYTE { kSystemBlock, kUserBlock, kLocalBlock, kNoBlock };

// What a step on a constant does, decided when it is compiled so that running it asks
// nothing more of the operator: a sum (a difference is the sum with the constant negated), a
// product, a remainder by the constant's magic number, or any other (CombineWholes).
enum class Fast : BYTE { kOther, kAdd, kMul, kModMagic };

struct Op {
    OpCode code;
    BYTE op;                               // the operator of a Combine
    Block block;                           // of a variable
    Fast fast = Fast::kOther;              // of a CombineConstant
    int32_t n;                             // a constant, or a variable's slot number
    const tagVALUEBLOCK* where = nullptr;  // a variable's block, bound when compiled
    // A remainder by a constant of magnitude 2 or more: 2^64 / |n| rounded up, with which the
    // remainder of any 32-bit magnitude is two multiplications (no division); else 0.
    uint64_t magic = 0;
};

// A compiled expression: its ops, where its code ends and the variable it is assigned to. A
// short program keeps its ops in itself, on the cache line the statement's run reads first.
struct Program {
    static constexpr int kMaxOps = 256;
    static constexpr int kMaxDepth = 32;
    static constexpr int kInline = 3;
    const tagVALUEBLOCK* target = nullptr;  // the assigned variable's block, nullptr for none
    int32_t targetSlot = 0;
    int32_t length = 0;  // bytes of code read
    int32_t first = 0;   // the first op in the script's pool, when they are not kept here
    uint16_t count = 0;
    enum Shape : BYTE {
        kStack,     // any: worked out on a stack
        kChain,     // one operand, then only steps on a constant or a variable: one register
        kSelfStep,  // a variable moved by a constant ($A = $A * 2): read and stored in place
        kSelfAdd,   // the same by + or -: the constant, its sign taken, is the step's `n`
    } shape = kStack;
    Op own[kInline];
    const Op* Ops(const Op* pool) const { return count <= kInline ? own : pool + first; }
};

// Emits the ops of one expression into a bounded buffer, following the stack's depth.
class Emitter {
  public:
    explicit Emitter(Op* ops) : ops_(ops) {}
    bool Emit(Op op) {
        if (count_ == Program::kMaxOps) return false;
        if (op.code == OpCode::Constant || op.code == OpCode::Variable) {
            if (++depth_ > Program::kMaxDepth) return false;
        }
        ops_[count_++] = op;
        return true;
    }
    // Combines the top with the right side emitted since `mark`: one push folds into the step.
    bool Combine(BYTE op, int mark) {
        if (count_ == mark + 1) {
            Op& right = ops_[mark];
            if (right.code == OpCode::Constant || right.code == OpCode::Variable) {
                right.code = right.code == OpCode::Constant ? OpCode::CombineConstant
                                                            : OpCode::CombineVariable;
                right.op = op;
                --depth_;
                return true;
            }
        }
        --depth_;
        return Emit(Op{OpCode::Combine, op, kNoBlock, Fast::kOther, 0});
    }
    int Count() const { return count_; }

  private:
    Op* ops_;
    int count_ = 0;
    int depth_ = 0;
};

bool IsWholeOperator(BYTE op) {
    switch (op) {
        case VSKCODE_ADD:
        case VSKCODE_SUB:
        case VSKCODE_MUL:
        case VSKCODE_MOD:
        case VSKCODE_EQ:
        case VSKCODE_NE:
        case VSKCODE_GT:
        case VSKCODE_LT:
        case VSKCODE_GE:
        case VSKCODE_LE:
            return true;
    }
    return false;
}

// A plain variable (no index, a constant slot number): its op, and the position after it.
const BYTE* VariableOp(const BYTE* p, Op* op) {
    if (*p == VSKCODE_LOCAL) {
        *op = Op{OpCode::Variable, 0, kLocalBlock, Fast::kOther, int32_t(p[1]) - 64};
        return p + 2;
    }
    if (*p != VSKCODE_SYSTEM && *p != VSKCODE_USER) return nullptr;
    *op =
        Op{OpCode::Variable, 0, *p == VSKCODE_SYSTEM ? kSystemBlock : kUserBlock, Fast::kOther, 0};
    ++p;
    int slot = 0;
    if (!ConstantSlot(&p, &slot)) return nullptr;
    op->n = slot;
    return p;
}

Op ConstantOp(int32_t n) { return Op{OpCode::Constant, 0, kNoBlock, Fast::kOther, n}; }

const BYTE* CompileExpression(const BYTE* p, Emitter& e);

const BYTE* CompileOperand(const BYTE* p, Emitter& e) {
    bool notOp = *p == VSKCODE_NOT;
    if (notOp) ++p;
    bool negate = *p == VSKCODE_NEGATE;
    if (negate) ++p;
    bool ok = true;
    switch (*p) {
        case VSKCODE_ZERO:
            ok = e.Emit(ConstantOp(0));
            ++p;
            break;
        case VSKCODE_INT8:
            ok = e.Emit(ConstantOp(int8_t(p[1])));
            p += 2;
            break;
        case VSKCODE_INT16:
            ok = e.Emit(ConstantOp(int16_t(Read16(p + 1))));
            p += 3;
            break;
        case VSKCODE_INT32: {
            int32_t n = int32_t(Read32(p + 1));
            ok = InRange(n) && e.Emit(ConstantOp(n));
            p += 5;
            break;
        }
        case VSKCODE_SYSTEM:
        case VSKCODE_USER:
        case VSKCODE_LOCAL: {
            Op op{};
            p = VariableOp(p, &op);
            if (!p || *p == VSKCODE_ASSIGN || *p == VSKCODE_INDEX || *p == VSKCODE_INC ||
                *p == VSKCODE_DEC)
                return nullptr;
            ok = e.Emit(op);
            break;
        }
        case VSKCODE_PAREN:
            p = CompileExpression(p + 1, e);
            if (p) ++p;  // where the ')' stood
            break;
        default:
            return nullptr;
    }
    if (!p || !ok) return nullptr;
    if (notOp && !e.Emit(Op{OpCode::Not, 0, kNoBlock, Fast::kOther, 0})) return nullptr;
    if (negate && !e.Emit(Op{OpCode::Negate, 0, kNoBlock, Fast::kOther, 0})) return nullptr;
    return p;
}

// One operator and its right side, which first takes every operator that binds tighter.
const BYTE* CompilePrecedence(BYTE op, const BYTE* p, Emitter& e) {
    if (!IsWholeOperator(op)) return nullptr;
    int mark = e.Count();
    p = CompileOperand(p, e);
    while (p && *p >= 0x80 && VskOperatorLevel(*p) > VskOperatorLevel(op)) {
        BYTE next = *p;
        p = CompilePrecedence(next, p + 1, e);
    }
    if (!p || !e.Combine(op, mark)) return nullptr;
    return p;
}

const BYTE* CompileExpression(const BYTE* p, Emitter& e) {
    p = CompileOperand(p, e);
    while (p && *p >= 0x80) {
        BYTE op = *p;
        p = CompilePrecedence(op, p + 1, e);
    }
    return p;
}

// The block a variable of `b` names for `task`; nullptr when the task has none.
const tagVALUEBLOCK* BlockOf(tagVALUAREA* ctx, int task, Block b) {
    switch (b) {
        case kSystemBlock:
            return &ctx->vbsystem;
        case kUserBlock:
            return &ctx->vbuser;
        case kLocalBlock:
            return task >= 0 && task < VSK_TASKS ? &ctx->vblocal[task] : nullptr;
        default:
            return nullptr;
    }
}

bool IsPush(OpCode c) { return c == OpCode::Constant || c == OpCode::Variable; }
bool IsStep(OpCode c) { return c == OpCode::CombineConstant || c == OpCode::CombineVariable; }

// Compiles the expression at `code` into `ops` (Program::kMaxOps at most), its variables bound
// to the blocks of `ctx` and `task`. False when the short way does not take it.
bool Compile(tagVALUAREA* ctx, int task, const BYTE* code, Op* ops, Program* prog) {
    *prog = Program{};
    const BYTE* rhs = code;
    Op target{};
    if (const BYTE* after = VariableOp(code, &target); after && *after == VSKCODE_ASSIGN) {
        prog->target = BlockOf(ctx, task, target.block);
        if (!prog->target) return false;
        prog->targetSlot = target.n;
        rhs = after + 1;
    }
    Emitter e(ops);
    const BYTE* end = CompileExpression(rhs, e);
    if (!end) return false;
    prog->count = uint16_t(e.Count());
    prog->length = int(end - code);
    bool chain = prog->count > 0 && IsPush(ops[0].code);
    for (int i = 0; i < prog->count; ++i) {
        Op& op = ops[i];
        if (i > 0 && !IsStep(op.code)) chain = false;
        if (op.code != OpCode::Variable && op.code != OpCode::CombineVariable) continue;
        op.where = BlockOf(ctx, task, op.block);
        if (!op.where) return false;
    }
    for (int i = 0; i < prog->count; ++i) {
        Op& op = ops[i];
        if (op.code != OpCode::CombineConstant) continue;
        uint32_t d = uint32_t(op.n < 0 ? -int64_t(op.n) : op.n);
        switch (op.op) {
            case VSKCODE_SUB:
                // Constants are in range, so their negation is too: a - n is a + (-n).
                op.op = VSKCODE_ADD;
                op.n = -op.n;
                [[fallthrough]];
            case VSKCODE_ADD:
                op.fast = Fast::kAdd;
                break;
            case VSKCODE_MUL:
                op.fast = Fast::kMul;
                break;
            case VSKCODE_MOD:
                // A remainder takes the dividend's sign alone: the divisor's magnitude will do.
                op.n = int32_t(d);
                if (d >= 2) {
                    op.magic = UINT64_MAX / d + 1;
                    op.fast = Fast::kModMagic;
                }
                break;
        }
    }
    prog->shape = chain ? Program::kChain : Program::kStack;
    // A comparison makes a fresh number: only arithmetic keeps the variable's record.
    if (chain && prog->count == 2 && ops[0].code == OpCode::Variable &&
        ops[0].where == prog->target && ops[0].n == prog->targetSlot &&
        ops[1].code == OpCode::CombineConstant &&
        (ops[1].op == VSKCODE_ADD || ops[1].op == VSKCODE_SUB || ops[1].op == VSKCODE_MUL ||
         ops[1].op == VSKCODE_MOD))
        prog->shape = Program::kSelfStep;
    // A difference was made a sum above.
    if (prog->shape == Program::kSelfStep && ops[1].op == VSKCODE_ADD)
        prog->shape = Program::kSelfAdd;
    return true;
}

struct Whole {
    int64_t v;
    const tagVALUE* base;  // the variable whose record the value keeps; nullptr for a fresh one
};

[[gnu::always_inline]] inline bool CombineWholes(BYTE op, Whole* acc, int64_t b) {
    int64_t a = acc->v, r = 0;
    switch (op) {
        case VSKCODE_ADD:
            r = a + b;
            break;
        case VSKCODE_SUB:
            r = a - b;
            break;
        case VSKCODE_MUL:
            r = a * b;
            break;
        case VSKCODE_MOD: {
            if (b == 0) return false;
            // Both magnitudes fit 32 bits (a is in range, b is a constant in range or a
            // variable's 31-bit magnitude): the narrower division is the faster one.
            int64_t m = uint32_t(a < 0 ? -a : a) % uint32_t(b < 0 ? -b : b);
            r = a < 0 ? -m : m;
            break;
        }
        default: {
            const bool holds = Holds(op, a, b);
            acc->v = holds ? -1 : 0;
            acc->base = nullptr;  // a truth value is a fresh number
            return true;
        }
    }
    if (!InRange(r)) return false;
    acc->v = r;
    return true;
}

// The top combined with a step's constant. Sums and products of two numbers in range fit 64
// bits, so the range is checked afterwards. A remainder by a constant is worked out by the
// constant's magic number: with both magnitudes under 2^32, the low 64 bits of magic * a, times
// the divisor, hold the remainder in their top 64 bits (exact for every such pair).
[[gnu::always_inline]] inline bool StepByConstant(const Op& op, Whole* acc) {
    const int64_t a = acc->v;
    int64_t r;
    switch (op.fast) {
        case Fast::kAdd:
            r = a + op.n;
            break;
        case Fast::kMul:
            r = a * op.n;
            break;
        case Fast::kModMagic: {
            uint32_t magnitude = uint32_t(a < 0 ? -a : a);
            uint32_t divisor = uint32_t(op.n);  // made a magnitude when compiled
            uint64_t fraction = op.magic * magnitude;
            int64_t m = int64_t((static_cast<unsigned __int128>(fraction) * divisor) >> 64);
            acc->v = a < 0 ? -m : m;
            return true;
        }
        default:
            return CombineWholes(op.op, acc, op.n);
    }
    if (!InRange(r)) return false;
    acc->v = r;
    return true;
}

// The slot a bound variable names, or nullptr outside its block (the value library's rule).
[[gnu::always_inline]] inline tagVALUE* SlotIn(const tagVALUEBLOCK* block, int32_t n) {
    return SlotOf(*block, n);
}

// A bound variable's whole number, false when it holds anything else.
[[gnu::always_inline]] inline bool ReadWhole(const Op& op, Whole* out) {
    const tagVALUE* slot = SlotIn(op.where, op.n);
    if (!slot || !IsWhole(*slot) || VskFaqHigh(slot) == kSign) return false;
    *out = Whole{WholeOf(*slot), slot};
    return true;
}

// Makes the value a program worked out, as the long way would: the assignment's store, then
// the copy for `out` (nullptr: not wanted). The position after the expression.
[[gnu::always_inline]] inline const BYTE* Finish(tagVALUAREA* ctx, const BYTE* end,
                                                 tagVALUE* target, const Whole& whole,
                                                 tagVALUE* out) {
    if (target && whole.base == target) {
        // The variable moved on from its own value: its record stays, with the new number and
        // its count of stores moved on, as the long way's copy and store leave it.
        StoreWhole(target, whole.v);
        target->flag = WORD(target->flag + 1);
        if (out) {
            Release(ctx, out);
            *out = *target;
        }
        return end;
    }
    if (target && whole.base && !out) {
        // Another variable's number stored: its record (a whole number's, mode and all) with
        // the new number and the count of stores moved on. Its head is read field by field, as
        // the statements before wrote it: a wider read of words just written in part would
        // wait for those writes to land. What the target held is released first (every word
        // of it is written below), so that nothing read from the base waits across the call.
        const tagVALUE* base = whole.base;
        if (!OwnsNothing(*target)) [[unlikely]]
            VSKFAQ_Clear(ctx, target);
        const WORD flag = WORD(base->flag + 1);
        const DWORD pad = base->pad;
        // The spare words and the reserved word, side by side: copied as one run of bytes.
        constexpr size_t kTail = offsetof(tagVALUE, word) + 2 * sizeof(uint64_t);
        constexpr size_t kTailSize = sizeof(tagVALUE) - kTail;
        static_assert(kTailSize == 2 * sizeof(uint64_t) + sizeof(DWORD_PTR));
        target->mode = VSK_MODE_NUMBER;
        target->flag = flag;
        target->pad = pad;
        StoreWhole(target, whole.v);
        std::memcpy(reinterpret_cast<unsigned char*>(target) + kTail,
                    reinterpret_cast<const unsigned char*>(base) + kTail, kTailSize);
        return end;
    }
    tagVALUE value;
    if (whole.base) {
        std::memcpy(&value, whole.base, sizeof value);
    } else {
        value = tagVALUE{};
        value.mode = VSK_MODE_NUMBER;
    }
    // The record is copied whole and its number written into the copy in place afterwards: a
    // whole copy of a record just written in part would wait for those writes to land.
    tagVALUE* made = target ? target : out;
    if (target) {
        // The store as the value library makes it: the old value released, the count of
        // stores moved on.
        Release(ctx, target);
        *target = value;
        target->flag = WORD(value.flag + 1);
    } else if (out) {
        Release(ctx, out);
        *out = value;
    }
    if (made) StoreWhole(made, whole.v);
    if (target && out && out != target) {
        Release(ctx, out);
        *out = *target;
    }
    return end;
}

const BYTE* RunStack(tagVALUAREA* ctx, const BYTE* code, const Program& prog, const Op* ops,
                     tagVALUE* target, tagVALUE* out);

// A variable moved by a constant in place, its record kept and its count of stores moved on
// (as Finish leaves it). False, having changed nothing, where the short way gives up.
[[gnu::always_inline]] inline bool AddInPlace(tagVALUE* target, int32_t n) {
    if (!IsWhole(*target)) return false;
    const DWORD high = VskFaqHigh(target);
    const int64_t up = int64_t(high) + n;
    if (!(high & kSign) && uint64_t(up) <= VSK_NUMBER_MAX) [[likely]] {
        // From a number of no sign to one of no sign: the sum is the magnitude.
        VskSetDword(target, 0, DWORD(up));
        VskSetDword(target, 1, 0);
    } else {
        if (high == kSign) return false;
        const int64_t r = WholeOf(*target) + n;
        if (!InRange(r)) return false;
        StoreWhole(target, r);
    }
    target->flag = WORD(target->flag + 1);
    return true;
}

// Runs a compiled expression and makes its value (the assignment's store included), as the
// long way would; `out` nullptr: the value is not wanted. nullptr, having changed nothing,
// when the short way gives up.
[[gnu::always_inline]] inline const BYTE* Run(tagVALUAREA* ctx, const BYTE* code,
                                              const Program& prog, const Op* ops, tagVALUE* out) {
    tagVALUE* target = nullptr;
    if (prog.target) {
        target = SlotIn(prog.target, prog.targetSlot);
        if (!target) return nullptr;
    }
    if (prog.shape == Program::kSelfAdd) {
        if (!AddInPlace(target, ops[1].n)) return nullptr;
        if (out) {
            Release(ctx, out);
            *out = *target;
        }
        return code + prog.length;
    }
    if (prog.shape == Program::kSelfStep) {
        if (!IsWhole(*target) || VskFaqHigh(target) == kSign) return nullptr;
        Whole acc{WholeOf(*target), target};
        if (!StepByConstant(ops[1], &acc)) return nullptr;
        return Finish(ctx, code + prog.length, target, acc, out);
    }
    const Op* const last = ops + prog.count;
    if (prog.shape == Program::kChain) {
        Whole acc;
        if (ops->code == OpCode::Constant)
            acc = Whole{ops->n, nullptr};
        else if (!ReadWhole(*ops, &acc))
            return nullptr;
        for (const Op* op = ops + 1; op != last; ++op) {
            if (op->code == OpCode::CombineVariable) {
                Whole right;
                if (!ReadWhole(*op, &right) || !CombineWholes(op->op, &acc, right.v))
                    return nullptr;
            } else if (!StepByConstant(*op, &acc)) {
                return nullptr;
            }
        }
        return Finish(ctx, code + prog.length, target, acc, out);
    }
    return RunStack(ctx, code, prog, ops, target, out);
}

// The stack machine of Run, apart so that the short shapes' loop keeps its registers.
[[gnu::noinline]] const BYTE* RunStack(tagVALUAREA* ctx, const BYTE* code, const Program& prog,
                                       const Op* ops, tagVALUE* target, tagVALUE* out) {
    const Op* const last = ops + prog.count;
    Whole stack[Program::kMaxDepth];
    stack[0] = Whole{0, nullptr};  // every program pushes first; this keeps the compiler sure
    Whole* top = stack - 1;
    Whole right;
    for (const Op* op = ops; op != last; ++op) {
        switch (op->code) {
            case OpCode::Constant:
                *++top = Whole{op->n, nullptr};
                break;
            case OpCode::Variable:
                if (!ReadWhole(*op, ++top)) return nullptr;
                break;
            case OpCode::Not:
                top->v = ~int32_t(top->v);
                if (!InRange(top->v)) return nullptr;
                break;
            case OpCode::Negate:
                top->v = -top->v;
                break;
            case OpCode::Combine:
                --top;
                if (!CombineWholes(op->op, top, top[1].v)) return nullptr;
                break;
            case OpCode::CombineConstant:
                if (!StepByConstant(*op, top)) return nullptr;
                break;
            case OpCode::CombineVariable:
                if (!ReadWhole(*op, &right) || !CombineWholes(op->op, top, right.v)) return nullptr;
                break;
        }
    }
    return Finish(ctx, code + prog.length, target, stack[0], out);
}

}  // namespace

// One step of a block as it ran: a line marker, the block's end, or a statement with its
// short program (if the short way takes it) at hand. Where a statement ends is known once it
// has run (the code alone decides it). The commonest statements have kinds of their own, whose
// step holds what their run needs, so that the block runs them without going through their
// program's shape.
struct Step {
    enum Kind : BYTE {
        kStatement,  // by its program when it has one (and that takes it), else the long way
        kLine,
        kEnd,
        kSelfAdd,   // a variable moved by a constant ($A = $A + 1): `target`, `slot`, `n`
        kVarSteps,  // a variable's number stepped by constants into `target`, `slot`: `ops`
    };
    const BYTE* code;
    const BYTE* next;  // after a line marker; where a statement of a program ends
    const Program* prog;
    const Op* ops;  // the program's ops when it keeps them itself
    const tagVALUEBLOCK* target = nullptr;
    int32_t slot = 0;
    int32_t n = 0;
    const Op* last = nullptr;  // kVarSteps: after its ops
    WORD line;
    Kind kind;
    bool system;  // the statement begins with a system variable (it may store into one)
};

// A statement of kind kVarSteps: its variable's number through the steps on constants, stored
// as the program would. False, having changed nothing, where the program would give up.
[[gnu::always_inline]] inline bool RunVarSteps(tagVALUAREA* ctx, const Step& st) {
    tagVALUE* target = SlotIn(st.target, st.slot);
    Whole acc;
    if (!target || !ReadWhole(st.ops[0], &acc)) return false;
    for (const Op* op = st.ops + 1; op != st.last; ++op)
        if (!StepByConstant(*op, &acc)) return false;
    Finish(ctx, st.next, target, acc, nullptr);
    return true;
}
// A block's steps from its start, in the order its statements follow one another.
struct Plan {
    std::vector<Step> steps;
};

// The compiled expressions of a script that a task runs, kept while the script is loaded.
struct vskexec::CompiledScript {
    tagVALUAREA* ctx = nullptr;  // the context its programs are bound to
    int task = -1;               // the task that loaded it
    const BYTE* code = nullptr;
    size_t size = 0;
    std::vector<int32_t> at;  // per offset: 0 not compiled yet, -1 not taken, k: programs[k - 1]
    std::deque<Program> programs;  // where they stay: the blocks' steps point at them
    std::vector<Op> ops;
    std::vector<int32_t> planAt;  // per block start: 0 none yet, k: plans[k - 1]
    std::deque<Plan> plans;
};

namespace {

// Per task, the scripts it has loaded, the innermost last. Only the task's own thread touches
// them.
std::vector<std::unique_ptr<CompiledScript>> g_scripts[VSK_TASKS];

// Per task, the block it ran last and where that block's script and plan are: a loop's body
// runs again and again, and finds them at once. Forgotten whenever the task loads or leaves a
// script (another script may come to stand at the same place).
struct LastBlock {
    const BYTE* code = nullptr;
    CompiledScript* script = nullptr;
    Plan* plan = nullptr;
};
LastBlock g_lastBlock[VSK_TASKS];

// Compiles the expression at `code` of `s` and notes where its program is (-1: none).
[[gnu::noinline]] int32_t CompileInto(CompiledScript& s, const BYTE* code) {
    Op ops[Program::kMaxOps];
    Program prog;
    int32_t& k = s.at[size_t(code - s.code)];
    if (!Compile(s.ctx, s.task, code, ops, &prog)) return k = -1;
    if (prog.count <= Program::kInline) {
        std::copy(ops, ops + prog.count, prog.own);
    } else {
        prog.first = int(s.ops.size());
        s.ops.insert(s.ops.end(), ops, ops + prog.count);
    }
    s.programs.push_back(prog);
    return k = int32_t(s.programs.size());
}

// Runs the expression at `code` of `s` the short way, compiling it the first time.
// `checkContext` false: the caller knows that `s` was loaded under `ctx`.
template <bool checkContext = true>
[[gnu::always_inline]] inline const BYTE* ShortWayIn(tagVALUAREA* ctx, CompiledScript& s,
                                                     const BYTE* code, tagVALUE* out) {
    if (checkContext && ctx != s.ctx) return nullptr;
    int32_t k = s.at[size_t(code - s.code)];
    if (k <= 0) [[unlikely]] {
        if (k < 0 || (k = CompileInto(s, code)) < 0) return nullptr;
    }
    const Program& prog = s.programs[size_t(k - 1)];
    return Run(ctx, code, prog, prog.Ops(s.ops.data()), out);
}

// Tries the short way on `code`, through the calling task's compiled scripts when the code is
// one of theirs, else compiled for this once.
const BYTE* ShortWay(tagVALUAREA* ctx, const BYTE* code, tagVALUE* out) {
    if (CompiledScript* s = ScriptOf(code)) return ShortWayIn(ctx, *s, code, out);
    Op ops[Program::kMaxOps];
    Program prog;
    return Compile(ctx, RunningTask(ctx), code, ops, &prog) ? Run(ctx, code, prog, ops, out)
                                                            : nullptr;
}

const BYTE* LongWay(tagVALUAREA* ctx, const BYTE* code, tagVALUE* out);

}  // namespace

namespace vskexec {

const BYTE* ResolveVariable(tagVALUAREA* ctx, const BYTE* p, tagVALUEBLOCK* block, int* index) {
    BYTE code = *p++;
    if (code == VSKCODE_LOCAL) {
        int task = RunningTask(ctx);
        if (task < 0 || task >= VSK_TASKS) return nullptr;
        *block = ctx->vblocal[task];
        *index = int(*p++) - 64;
    } else {
        int slot = 0;
        if (!ConstantSlot(&p, &slot)) {
            tagVALUE n{};
            p = ReadOperand(ctx, p, &n);
            bool ok = p && VSKFAQ_Int(ctx, &n, &slot);
            Release(ctx, &n);
            if (!ok) return nullptr;
        }
        *block = code == VSKCODE_SYSTEM ? ctx->vbsystem : ctx->vbuser;
        *index = slot;
    }
    if (*p == VSKCODE_INDEX) {
        tagVALUE ix{};
        p = VSKEXEC_Calc(ctx, p + 1, &ix);
        if (p && ix.mode != VSK_MODE_NUMBER) {
            Message(ctx, "配列番号に数値以外の値が指定されています。");
            p = nullptr;
        }
        int add = 0;
        if (p) VSKFAQ_Int(ctx, &ix, &add);
        Release(ctx, &ix);
        if (!p) return nullptr;
        *index += add;
        ++p;  // the index's closing 0
    }
    return p;
}

void OpenScript(tagVALUAREA* ctx, const BYTE* code, size_t size) {
    int task = CurrentTask();
    if (task < 0 || task >= VSK_TASKS || !code) return;
    auto s = std::make_unique<CompiledScript>();
    s->ctx = ctx;
    s->task = task;
    s->code = code;
    s->size = size;
    s->at.assign(size, 0);
    g_scripts[task].push_back(std::move(s));
    g_lastBlock[task] = LastBlock{};
}

void CloseScript(const BYTE* code) {
    int task = CurrentTask();
    if (task < 0 || task >= VSK_TASKS) return;
    auto& scripts = g_scripts[task];
    if (!scripts.empty() && scripts.back()->code == code) scripts.pop_back();
    g_lastBlock[task] = LastBlock{};
}

CompiledScript* ScriptOf(const BYTE* code) {
    int task = CurrentTask();
    if (task < 0 || task >= VSK_TASKS) return nullptr;
    auto& scripts = g_scripts[task];
    for (auto it = scripts.rbegin(); it != scripts.rend(); ++it)
        if (code >= (*it)->code && size_t(code - (*it)->code) < (*it)->size) return it->get();
    return nullptr;
}

}  // namespace vskexec

namespace {

// The statement at `code` that the script's compiled programs did not take (or of no script):
// the short way compiled for this once, else the long way; its value dropped.
[[gnu::noinline]] const BYTE* OtherStatement(tagVALUAREA* ctx, CompiledScript* script,
                                             const BYTE* code) {
    if (!script) {
        if (const BYTE* end = ShortWay(ctx, code, nullptr)) return end;
    }
    tagVALUE value{};
    const BYTE* end = LongWay(ctx, code, &value);
    Release(ctx, &value);
    return end;
}

// Stores the running task and line in system variable 7.
[[gnu::always_inline]] inline void NoteRunning(tagVALUAREA* ctx, int task) {
    tagVALUE* slot = ctx->vbsystem.lpvalue + VSK_SYS_RUNNING;
    if (!OwnsNothing(*slot)) VSKVAL_Clear(ctx, &ctx->vbsystem, VSK_SYS_RUNNING);
    slot->mode = VSK_MODE_NUMBER;
    VskSetDword(slot, 0, DWORD(task));
    VskSetDword(slot, 1, DWORD(ctx->taskline[task]));
}

}  // namespace

namespace {

// What the code at `p` is: a line marker, the block's end, or a statement, with its short
// program when `s` (nullptr: no loaded script) is the script it stands in and the short way
// takes it (compiled now if it has not been yet).
[[gnu::noinline]] Step Describe(CompiledScript* s, const BYTE* p) {
    Step st{};
    st.code = p;
    st.kind = Step::kStatement;
    if (*p == VSKCODE_LINE) {
        st.kind = Step::kLine;
        st.line = Read16(p + 1);
        st.next = p + 3;
        return st;
    }
    if (*p == VSKCODE_END) {
        st.kind = Step::kEnd;
        return st;
    }
    st.system = *p == VSKCODE_SYSTEM;
    if (!s || p < s->code || size_t(p - s->code) >= s->size) return st;
    int32_t k = s->at[size_t(p - s->code)];
    if (k == 0) k = CompileInto(*s, p);
    if (k <= 0) return st;
    const Program& prog = s->programs[size_t(k - 1)];
    st.prog = &prog;
    if (prog.count > Program::kInline) return st;
    st.ops = prog.own;
    st.next = p + prog.length;
    st.target = prog.target;
    st.slot = prog.targetSlot;
    if (prog.shape == Program::kSelfAdd) {
        st.kind = Step::kSelfAdd;
        st.n = st.ops[1].n;
        return st;
    }
    bool steps = prog.target &&
                 (prog.shape == Program::kChain || prog.shape == Program::kSelfStep) &&
                 st.ops[0].code == OpCode::Variable;
    for (int i = 1; steps && i < prog.count; ++i) steps = st.ops[i].code == OpCode::CombineConstant;
    if (steps) {
        st.kind = Step::kVarSteps;
        st.last = st.ops + prog.count;
    }
    return st;
}

// Step `i` of a block whose plan (nullptr: none) does not have it yet: added to the plan, or
// made in `local` where it cannot be kept.
[[gnu::noinline]] const Step* NewStep(CompiledScript* s, Plan* plan, size_t i, const BYTE* p,
                                      Step* local) {
    if (plan && i == plan->steps.size()) {
        plan->steps.push_back(Describe(s, p));
        return &plan->steps.back();
    }
    *local = Describe(s, p);
    return local;
}

// The plan of the block at `code` of `s`, empty until the block first runs.
[[gnu::noinline]] Plan* PlanOf(CompiledScript& s, const BYTE* code) {
    if (s.planAt.empty()) s.planAt.assign(s.size, 0);
    int32_t& k = s.planAt[size_t(code - s.code)];
    if (k == 0) {
        s.plans.emplace_back();
        k = int32_t(s.plans.size());
    }
    return &s.plans[size_t(k - 1)];
}

// The loaded script of the calling task that holds `code`, when it was loaded under `ctx`, and
// the plan of the block there.
[[gnu::always_inline]] inline CompiledScript* BlockOf(tagVALUAREA* ctx, int task, const BYTE* code,
                                                      Plan** plan) {
    LastBlock& last = g_lastBlock[task];
    if (last.code != code) [[unlikely]] {
        CompiledScript* s = ScriptOf(code);
        if (!s) return nullptr;
        last = LastBlock{code, s, PlanOf(*s, code)};
    }
    if (last.script->ctx != ctx) return nullptr;
    *plan = last.plan;
    return last.script;
}

}  // namespace

namespace {

// Runs the block at `code` statement by statement: before each statement (and line marker) the
// turn may pass, a paused task waits, system variable 7 is written and the task's flags are
// answered. Each Loop pass of a script comes here, so the block runs in this one frame; the
// block's steps, as they are found, are kept in its plan for the next pass. `repeat`: the block
// runs `passes` times (for ever when negative), each pass followed by a loop's answer to the
// flags, with what the passes share (the task, the script, the plan) found once.
template <bool repeat>
[[gnu::always_inline]] inline int RunBlock(tagVALUAREA* ctx, const BYTE* code, int passes) {
    if (repeat && passes == 0) return 1;
    int me = RunningTask(ctx);
    if (!ctx || !code || me < 0) return 0;
    // The turn is a task thread's matter (TurnMayPass): `me` is the calling thread's task then.
    const bool taskThread = CurrentTask() >= 0;
    Plan* plan = nullptr;
    CompiledScript* script = taskThread ? BlockOf(ctx, me, code, &plan) : nullptr;
    // The other tasks that would take the turn (none for the host); a task that has not run
    // its first statement keeps it for that (it stays so until it has handed the turn on).
    const uint32_t others = taskThread ? ~(uint32_t(1) << me) : 0;
    bool fresh = taskThread && t_fresh;
    // Zero: system variable 7 already holds this task and line, and nothing has run since it
    // was written that could change it, so writing it again would change nothing. Between a
    // loop's passes nothing runs, so it carries over to the next pass. A word rather than a
    // flag, so that the one test before each step takes it in.
    DWORD unnoted = 1;
    Step local;
    DWORD* const flagWord = &ctx->taskflag[me];
    // The plan's steps as far as they are known (none without a plan), kept from pass to pass.
    const Step* steps = plan ? plan->steps.data() : nullptr;
    const Step* known = plan ? steps + plan->steps.size() : nullptr;
    for (;;) {
        const BYTE* p = code;
        // The plan's step the run has come to (without a plan, none: its steps are made anew).
        for (const Step* at = steps;;) {
            // One test for everything that stops the run of plain statements: another task
            // that could take the turn, a flag of the task's, system variable 7 to write (and
            // the fresh task's first statement, before which it is always written).
            const uint32_t live = g_liveTasks.load(std::memory_order_relaxed);
            const DWORD flagged = std::atomic_ref<DWORD>(*flagWord).load(std::memory_order_relaxed);
            if (((live & others) | flagged | unnoted) != 0) [[unlikely]] {
                if (fresh || (live & others) != 0) {
                    VSKEXEC_WaitTask(ctx);
                    fresh = false;
                    unnoted = 1;  // whoever held the turn meanwhile wrote its own
                }
                DWORD flags = Flags(ctx, me);
                if (flags) {
                    if ((flags & VSK_TASKFLAG_PAUSE) && !(flags & VSK_TASKFLAG_END)) {
                        AwaitResume(ctx, me);
                        unnoted = 1;
                        continue;
                    }
                    NoteRunning(ctx, me);
                    if (flags & (VSK_TASKFLAG_RETURN | VSK_TASKFLAG_BREAK)) break;
                    if (flags & VSK_TASKFLAG_END) return 0;
                } else if (unnoted) {
                    NoteRunning(ctx, me);
                }
                unnoted = 0;
            }
            const Step* st = at;
            if (at != known && at->code == p) [[likely]] {
                ++at;
            } else {
                const size_t i = plan ? size_t(at - steps) : 0;
                st = NewStep(script, plan, i, p, &local);
                if (plan) {
                    steps = plan->steps.data();
                    known = steps + plan->steps.size();
                    at = steps + i + 1;
                }
            }
            // A short program stores into its target alone: only a system variable may be 7.
            switch (st->kind) {
                case Step::kSelfAdd: {
                    tagVALUE* target = SlotIn(st->target, st->slot);
                    if (!target || !AddInPlace(target, st->n)) break;
                    unnoted = st->system;
                    p = st->next;
                    continue;
                }
                case Step::kVarSteps:
                    if (RunVarSteps(ctx, *st)) {
                        unnoted = st->system;
                        p = st->next;
                        continue;
                    }
                    break;
                case Step::kLine:
                    ctx->taskline[me] = st->line;
                    p = st->next;
                    unnoted = 1;
                    continue;
                case Step::kEnd:
                    goto passDone;
                case Step::kStatement:
                    if (st->prog) {
                        const Op* ops = st->ops ? st->ops : st->prog->Ops(script->ops.data());
                        if (const BYTE* next = Run(ctx, p, *st->prog, ops, nullptr)) {
                            unnoted = st->system;
                            p = next;
                            continue;
                        }
                    }
                    break;
                default:
                    __builtin_unreachable();
            }
            const BYTE* next = OtherStatement(ctx, script, p);
            unnoted = 1;
            // A statement that reads nothing would be read again for ever.
            if (!next || next == p) return 0;
            p = next;
        }
    passDone:
        if constexpr (!repeat) {
            return 1;
        } else {
            // The pass ran through, or the return or break flag ended it: end stops the loop,
            // break is taken and leaves it, return leaves it (and stays for the blocks around).
            const DWORD f = std::atomic_ref<DWORD>(*flagWord).load();
            if (f & (VSK_TASKFLAG_END | VSK_TASKFLAG_BREAK | VSK_TASKFLAG_RETURN)) [[unlikely]] {
                if (f & VSK_TASKFLAG_END) return 0;
                if (f & VSK_TASKFLAG_BREAK)
                    std::atomic_ref<DWORD>(*flagWord).fetch_and(~DWORD(VSK_TASKFLAG_BREAK));
                return 1;
            }
            if (passes > 0 && --passes == 0) return 1;
        }
    }
}

}  // namespace

int WINAPI VSKEXEC_Mem(tagVALUAREA* ctx, const BYTE* code) { return RunBlock<false>(ctx, code, 1); }

int WINAPI VSKEXEC_Repeat(tagVALUAREA* ctx, const BYTE* code, int passes) {
    return RunBlock<true>(ctx, code, passes);
}

namespace {

// Every expression the short way does not take, operand by operand through the value library.
const BYTE* LongWay(tagVALUAREA* ctx, const BYTE* code, tagVALUE* out) {
    const BYTE* p = code;
    if (IsVariable(*p)) {
        tagVALUEBLOCK block{};
        int index = 0;
        const BYTE* after = ResolveVariable(ctx, p, &block, &index);
        if (!after) return nullptr;
        if (*after == VSKCODE_ASSIGN) {
            tagVALUE v{};
            const BYTE* end = VSKEXEC_Calc(ctx, after + 1, &v);
            if (!end) {
                Release(ctx, &v);
                return nullptr;
            }
            tagVALUE* slot = SlotOf(block, index);
            if (!slot) {
                VSKVAL_Set(ctx, &block, index, &v);  // for its message
                Release(ctx, &v);
                return nullptr;
            }
            // The store as the value library makes it: the old value released, the count of
            // stores moved on.
            Release(ctx, slot);
            v.flag = WORD(v.flag + 1);
            *slot = v;
            return CopyInto(ctx, out, &v) ? end : nullptr;
        }
        p = ValueOf(ctx, after, block, index, out);
    } else {
        p = ReadOperand(ctx, p, out);
    }
    while (p && *p >= 0x80) p = Precedence(ctx, *p, out, p + 1);
    return p;
}

}  // namespace

const BYTE* WINAPI VSKEXEC_Calc(tagVALUAREA* ctx, const BYTE* code, tagVALUE* out) {
    if (!ctx || !code || !out) return nullptr;
    if (const BYTE* end = ShortWay(ctx, code, out)) return end;
    return LongWay(ctx, code, out);
}
