// Pass 1: cleaning the text and expanding macros and includes; pass 2: brackets and strings.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vsk_sjis.h"
#include "vskcomp_internal.h"

namespace vskcomp {
namespace {

bool IsControl(BYTE c) { return c < 0x20 && c != '\t'; }

// Inserts a definition's text (a macro's, or an include file's contents) without its line
// feeds, keeping 2048 bytes free behind it. A text grown past `most` gives up.
bool Insert(Output& out, const BYTE* text, size_t n, size_t most) {
    for (size_t i = 0; i < n; ++i)
        if (text[i] != '\n' && !out.byte(text[i])) return false;
    if (out.pos() > most) return Fail(VSKCOMP_ERR_EXPANSION);
    return out.room(2048);
}

// Where text came from: the source itself (origin 0) or an include file, inserted into text
// of another origin (its parent).
struct Origin {
    int parent;
    std::string file;  // upper-cased, as the include names it
};

// From byte `at` of a run's text on (up to the next mark), the text came from `origin`.
struct Mark {
    size_t at;
    int origin;
};

// What the runs of pass 1 of one compile share. Without it a file that includes itself grew
// by its own text in every run until the text limit, read from disk at every use.
struct Expansion {
    const BYTE* text = nullptr;  // what the last run wrote, read by the next run of the compile
    size_t most = 0;             // the longest text the runs may write
    std::vector<Mark> marks;     // of `text`
    std::vector<Origin> origins{{-1, std::string()}};
    std::map<std::string, std::vector<BYTE>> files;  // the include files read, by file name
};

Expansion& E() {
    static Expansion e;
    return e;
}

// Where a run's text came from, read along as the run goes forward.
class Origins {
  public:
    explicit Origins(std::vector<Mark> marks) : marks_(std::move(marks)) {}
    int at(size_t pos) {
        while (next_ < marks_.size() && marks_[next_].at <= pos) origin_ = marks_[next_++].origin;
        return origin_;
    }

  private:
    std::vector<Mark> marks_;
    size_t next_ = 0;
    int origin_ = 0;
};

// Notes that the output from `at` on comes from `origin`.
void MarkOutput(std::vector<Mark>& marks, size_t at, int origin) {
    if (!marks.empty() && marks.back().at == at) marks.pop_back();
    if ((marks.empty() ? 0 : marks.back().origin) != origin) marks.push_back({at, origin});
}

// The origin of `file` inserted into text of `parent`; 0 (after the error) when the file is
// `parent` or one of the files it lies in, or when it would lie more than kMaxIncludeDepth
// files deep.
int IncludeOrigin(int parent, const std::string& file, const char* named) {
    std::vector<Origin>& origins = E().origins;
    int depth = 1;
    for (int o = parent; o > 0; o = origins[o].parent, ++depth) {
        if (origins[o].file != file) continue;
        S().file = named;
        Fail(VSKCOMP_ERR_SELFINCLUDE);
        return 0;
    }
    if (depth > kMaxIncludeDepth) {
        Fail(VSKCOMP_ERR_INCLUDEDEPTH);
        return 0;
    }
    for (size_t o = 1; o < origins.size(); ++o)
        if (origins[o].parent == parent && origins[o].file == file) return int(o);
    origins.push_back({parent, file});
    return int(origins.size() - 1);
}

// An include file's text, its final 0x1A dropped: read once per compile.
const std::vector<BYTE>* IncludeText(HWND hwnd, const Definition& inc, const std::string& file) {
    auto kept = E().files.find(file);
    if (kept != E().files.end()) return &kept->second;
    auto* text = static_cast<BYTE*>(VSKFILE_ReadBlock(hwnd, inc.text, 0));
    if (!text) return nullptr;
    size_t size = VSKTASK_SizeMemory(hwnd, text);
    if (size && text[size - 1] == 0x1A) --size;
    std::vector<BYTE> bytes(text, text + size);
    VSKTASK_FreeMemory(hwnd, text);
    return &E().files.emplace(file, std::move(bytes)).first->second;
}

// Replaces the definition whose name stands at the read position, if any; text read from
// `origin`. -1 on error, else the number of expansions made (0 or 1).
int Expand(tagCOMPBLOCK* job, Output& out, int origin, std::vector<Mark>& marks) {
    BYTE first = Peek(job);
    for (const Definition& m : Macros()) {
        if (BYTE(m.name[0]) != first) continue;
        size_t n = std::strlen(m.name);
        if (!n || !At(job, m.name, n)) continue;
        job->lpold += n;
        return Insert(out, reinterpret_cast<const BYTE*>(m.text), std::strlen(m.text), E().most)
                   ? 1
                   : -1;
    }
    for (const Definition& inc : Includes()) {
        if (BYTE(inc.name[0]) != first) continue;
        size_t n = std::strlen(inc.name);
        if (!n || !At(job, inc.name, n)) continue;
        std::string file = inc.text;
        vsk::UpperInPlace(file.data());
        int inner = IncludeOrigin(origin, file, inc.text);
        if (!inner) return -1;
        const std::vector<BYTE>* text = IncludeText(job->hwnd, inc, file);
        if (!text) {
            Fail(0);  // no error line: the file library has shown why
            return -1;
        }
        // A 0 or an end mark inside the file would end the whole text in the next run, and
        // what follows the include would be lost without a word.
        if (std::any_of(text->begin(), text->end(), [](BYTE c) { return c == 0 || c == 0x1A; })) {
            Fail(VSKCOMP_ERR_CONTROL);
            return -1;
        }
        job->lpold += n;
        MarkOutput(marks, out.pos(), inner);
        return Insert(out, text->data(), text->size(), E().most) ? 1 : -1;
    }
    return 0;
}

// Copies a string up to its closing quote; checks what passes 1 and 2 check in strings.
bool String(tagCOMPBLOCK* job, Output* out) {
    size_t n = 0;
    for (++job->lpold;; ++job->lpold) {
        BYTE c = Peek(job);
        if (c == '"') break;
        if (IsControl(c)) return Fail(VSKCOMP_ERR_CONTROL);
        if (++n > 1000) return Fail(VSKCOMP_ERR_LONGSTRING);
        if (out && !out->byte(c)) return false;
    }
    ++job->lpold;
    return true;
}

void Begin(tagCOMPBLOCK* job, int pass) {
    S() = State{0, pass, job->line, job->line, {}};
    job->lpold = job->lpoldtop;
    job->lpnewtop = job->lpnew = nullptr;
    job->newsize = 0;
}

}  // namespace

void EndExpansion() { E() = Expansion{}; }

}  // namespace vskcomp

using namespace vskcomp;

int WINAPI VSKCOMP_Pass1(tagCOMPBLOCK* job) {
    if (!job) return -1;
    // A run over text that another run wrote is the same compile's; any other text begins one.
    if (!E().text || E().text != job->lpoldtop) {
        EndExpansion();
        E().most = size_t(job->oldsize) + kMaxGrowth;
    }
    Origins origins(std::move(E().marks));
    std::vector<Mark> marks;
    E().text = nullptr;
    Begin(job, 1);
    Output out(job->hwnd, job->oldsize ? job->oldsize : 1);
    int expansions = 0;
    for (bool going = out.ok(); going;) {
        BYTE c = Peek(job);
        const int origin = origins.at(size_t(job->lpold - job->lpoldtop));
        MarkOutput(marks, out.pos(), origin);
        if (c == 0 && !TextEndsAt(job->lpold, job->lpoldtop + job->oldsize)) {
            going = Fail(VSKCOMP_ERR_CONTROL);
        } else if (c == 0 || c == 0x1A) {
            if (!out.byte(0)) break;
            out.give(job);
            DropOld(job);
            if (expansions) {
                E().text = job->lpnewtop;
                E().marks = std::move(marks);
            } else {
                EndExpansion();
            }
            return expansions;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++job->lpold;
        } else if (c == '\n') {
            going = out.byte(c);
            ++job->lpold;
            ++S().line;
        } else if (c == '"') {
            going = out.byte(c) && String(job, &out) && out.byte(c);
        } else if (c == '/' && Peek(job, 1) == '/') {
            // A comment runs to the end of its line; the line feed stays.
            for (c = Peek(job); c && c != '\n' && c != 0x1A; c = Peek(job)) {
                if (IsControl(c) && c != '\r') going = Fail(VSKCOMP_ERR_CONTROL);
                ++job->lpold;
            }
        } else if (int line = S().line; int n = Expand(job, out, origin, marks)) {
            going = n > 0;
            if (going && expansions++ == 0) S().expandedAt = line;
        } else if (vsk::IsLeadByte(c)) {
            going = Fail(VSKCOMP_ERR_DOUBLEBYTE);
        } else if (IsControl(c)) {
            going = Fail(VSKCOMP_ERR_CONTROL);
        } else {
            going = out.byte(c >= 'a' && c <= 'z' ? BYTE(c - ('a' - 'A')) : c);
            ++job->lpold;
        }
    }
    EndExpansion();
    return -1;
}

int WINAPI VSKCOMP_Pass2(tagCOMPBLOCK* job) {
    if (!job) return 0;
    EndExpansion();
    Begin(job, 2);
    std::vector<BYTE> open;
    for (;;) {
        BYTE c = Peek(job);
        if (c == 0) break;
        if (c == '"') {
            if (!String(job, nullptr)) return 0;
            continue;
        }
        if (c == '\n') ++S().line;
        if (c == '(' || c == '[' || c == '{') {
            if (open.size() >= size_t(kMaxDepth)) return Fail(VSKCOMP_ERR_BRACKETS);
            open.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
        } else if (c == ')' || c == ']' || c == '}') {
            if (open.empty() || open.back() != c) return Fail(VSKCOMP_ERR_BRACKETS);
            open.pop_back();
        }
        ++job->lpold;
    }
    if (!open.empty()) return Fail(VSKCOMP_ERR_BRACKETS);
    // The text is taken over as it stands: the old buffer becomes the new one.
    job->lpnewtop = job->lpoldtop;
    job->lpnew = std::min(job->lpold + 1, job->lpoldtop + job->oldsize);
    job->newsize = job->oldsize;
    job->lpoldtop = job->lpold = nullptr;
    job->oldsize = 0;
    return 1;
}
