// Reads the airport description: one entry a line, words separated by blanks, quoted texts
// kept whole, '#' to the end of the line a comment.
#include "airport_desc.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace airport {
namespace {

// One parsed line of the description: `where` is the "file:line" prefix that every error message
// for it starts with, `words` holds the entry's words with the entry name first, and `comment` is
// the text after '#' with its leading blanks removed.
struct Line {
    std::string where;
    std::vector<std::string> words;
    std::string comment;
};

// Splits a line into words; a quoted text is one word (quotes dropped), even when empty.
bool Split(const std::string& text, Line* line) {
    // A blank, tab or carriage return only separates words, so a line ending in "\r\n" splits the
    // same as one ending in "\n".
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // A '#' outside quotes ends the line; only the exchange entry keeps this text.
            line->comment = text.substr(i + 1);
            while (!line->comment.empty() && line->comment[0] == ' ') line->comment.erase(0, 1);
            break;
        } else if (c == '"') {
            // Quotes do not nest and cannot be escaped: the next '"' ends the text, so `"a b" c`
            // gives the words `a b` and `c`, and `""` gives one empty word.
            const size_t end = text.find('"', i + 1);
            // An unclosed quote rejects the whole line, even though the words before it are
            // already in `line`; the caller then counts an error and skips the line.
            if (end == std::string::npos) return false;
            line->words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // A bare word runs up to a blank or '#' but not up to a '"', so `ab"c` stays one word
            // with the quote inside it.
            size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' &&
                   text[end] != '\r' && text[end] != '#')
                ++end;
            line->words.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// Reads one entry at a time into `d`. Entry() points `line` at the current line, and Error() and
// the word accessors read through that pointer, so they may only be called inside Entry().
struct Reader {
    Description* d;
    // Counts every error reported while reading. The file counts as read only while this stays
    // zero.
    int errors = 0;
    const Line* line = nullptr;

    // Prints "file:line: text" and counts one error. Callers write `return Error(...)` to report a
    // problem and drop the entry in one step.
    void Error(const std::string& text) {
        std::fprintf(stderr, "%s: %s\n", line->where.c_str(), text.c_str());
        ++errors;
    }
    // Does no bounds check. Each caller first makes sure the line has enough words, with Count()
    // or its own test of N().
    const std::string& W(size_t i) const { return line->words[i]; }
    size_t N() const { return line->words.size(); }

    // Base 0 accepts decimal, "0x" hexadecimal and leading-zero octal, so "010" reads as 8. The
    // accepted range reaches UINT32_MAX so that hex words up to 0xffffffff pass; the cast then
    // keeps their 32 bits.
    bool Int(size_t i, int32_t* out) {
        char* end = nullptr;
        const long long v = std::strtoll(W(i).c_str(), &end, 0);
        // Trailing characters, as in "12a", leave `end` on the 'a' and are rejected. An empty word
        // is rejected explicitly, because strtoll would read it as 0.
        if (!end || *end || W(i).empty() || v < INT32_MIN || v > UINT32_MAX) {
            Error("not a whole number: " + W(i));
            return false;
        }
        *out = static_cast<int32_t>(v);
        return true;
    }
    bool Num(size_t i, double* out) {
        char* end = nullptr;
        *out = std::strtod(W(i).c_str(), &end);
        // Only the whole word counts as a number, so "1.5m" is an error. A failed read still
        // writes to `*out`.
        if (!end || *end || W(i).empty()) {
            Error("not a number: " + W(i));
            return false;
        }
        return true;
    }
    // Looks a point up by name in the index built from the point entries read so far, so a point
    // must be defined on an earlier line than any entry that names it.
    bool PointOf(size_t i, int* out) {
        auto it = d->pointIndex.find(W(i));
        if (it == d->pointIndex.end()) {
            Error("no point named " + W(i));
            return false;
        }
        *out = it->second;
        return true;
    }
    // Checks the exact word count, the entry name included. For example, "point" needs 4: the
    // name, x and z after the entry word.
    bool Count(size_t n, const char* what) {
        if (N() == n) return true;
        Error(std::string(what));
        return false;
    }
    // Reads three words from position i on as red, green and blue, each 0-255. It stops at the
    // first bad one, leaving the earlier channels already written.
    bool Colour(size_t i, int* rgb) {
        for (int k = 0; k < 3; ++k) {
            int32_t v;
            if (!Int(i + size_t(k), &v)) return false;
            if (v < 0 || v > 255) {
                Error("a colour runs 0-255");
                return false;
            }
            rgb[k] = v;
        }
        return true;
    }

    // Handles arrival, departure and spot lines: the entry word, an index, a name, a point and a
    // heading, and optionally the word "gate". A place is added only if every check passes.
    void Place(std::vector<airport::Place>& list, const char* kind) {
        if (N() < 5 || N() > 6) {
            Error(std::string(kind) + " needs an index, a name, a point and a heading");
            return;
        }
        airport::Place p;
        int32_t index, heading;
        if (!Int(1, &index) || !PointOf(3, &p.point) || !Int(4, &heading)) return;
        p.index = index;
        p.name = W(2);
        p.heading = heading;
        if (N() == 6) {
            if (W(5) != "gate") return Error("only the word gate may follow a spot");
            p.gate = true;
        }
        // Indexes must count up from zero in file order. The third arrival line, for example,
        // needs the index 2, because the list holds two entries when it is read.
        if (p.index != static_cast<int>(list.size()))
            return Error(std::string(kind) + " indexes run 0, 1, 2, ... in order");
        if (p.name.size() > 16) return Error("a name holds at most 16 characters");
        list.push_back(p);
    }

    // Dispatches on the first word. Each branch checks its word count and values and appends to
    // `d` only when they all pass. Some branches (config, yaw, tower) may have written part of
    // their values before an error.
    void Entry(const Line& l) {
        line = &l;
        // Entry() is only called for lines with at least one word, so W(0) exists.
        const std::string& cmd = W(0);
        if (cmd == "airport") {
            if (!Count(2, "airport needs a name")) return;
            if (W(1).size() > 32) return Error("the airport name holds at most 32 characters");
            d->name = W(1);
        } else if (cmd == "yaw" || cmd == "yaw2") {
            // The entry word picks the field: "yaw" fills `yaw`, "yaw2" fills `yaw2`.
            if (Count(2, "yaw needs degrees")) Num(1, cmd == "yaw" ? &d->yaw : &d->yaw2);
        } else if (cmd == "form") {
            if (!Count(2, "form needs ad2") || W(1) != "ad2") return Error("the only form is ad2");
            d->ad2 = true;
        } else if (cmd == "config") {
            // Every word after "config" is one configuration. The numbers before the first bad
            // word stay in `configs`.
            for (size_t i = 1; i < N(); ++i) {
                int32_t c;
                if (!Int(i, &c)) return;
                if (c < 0 || c > 3) return Error("runway configurations run 0-3");
                d->configs.push_back(c);
            }
        } else if (cmd == "point") {
            if (!Count(4, "point needs a name, x and z")) return;
            Point p{W(1), 0, 0};
            if (!Num(2, &p.x) || !Num(3, &p.z)) return;
            // A point name may be defined only once. Its index is its position in `points`, so
            // entries that refer to points keep the order in which the points were defined.
            if (d->pointIndex.count(p.name)) return Error("a second point named " + p.name);
            d->pointIndex[p.name] = static_cast<int>(d->points.size());
            d->points.push_back(p);
        } else if (cmd == "runway") {
            if (!Count(5, "runway needs NAME/NAME, two thresholds and a width")) return;
            Runway r;
            // The name is split at its first slash, so "34L/16R" gives "34L" and "16R", while
            // "A/B/C" gives "A" and "B/C".
            const size_t slash = W(1).find('/');
            if (slash == std::string::npos) return Error("runway names are written NAME/NAME");
            r.name[0] = W(1).substr(0, slash);
            r.name[1] = W(1).substr(slash + 1);
            if (!PointOf(2, &r.threshold[0]) || !PointOf(3, &r.threshold[1]) || !Num(4, &r.width))
                return;
            d->runways.push_back(r);
        } else if (cmd == "camera") {
            if (!Count(4, "camera needs a runway name, x and z")) return;
            std::array<double, 2> xz;
            // Cameras are keyed by runway name, so a later camera line for the same runway
            // replaces the earlier one.
            if (Num(2, &xz[0]) && Num(3, &xz[1])) d->cameras[W(1)] = xz;
        } else if (cmd == "tower") {
            if (!Count(4, "tower needs x, y and z")) return;
            // The && stops at the first bad number, so `hasTower` is true only when all three
            // coordinates are read.
            d->hasTower = Num(1, &d->tower[0]) && Num(2, &d->tower[1]) && Num(3, &d->tower[2]);
        } else if (cmd == "arrival") {
            Place(d->arrivals, "arrival");
        } else if (cmd == "departure") {
            Place(d->departures, "departure");
        } else if (cmd == "spot") {
            Place(d->spots, "spot");
        } else if (cmd == "hold") {
            int p;
            // Holds are kept as point indexes, in file order, and duplicates are allowed.
            if (Count(2, "hold needs a point") && PointOf(1, &p)) d->holds.push_back(p);
        } else if (cmd == "light") {
            // The entry word is followed by eight whole numbers: the index, x, z, y, red, green,
            // blue and range, in that order.
            if (!Count(9, "light needs an index, x, z, y, red, green, blue and range")) return;
            int32_t v[8];
            for (int k = 0; k < 8; ++k)
                if (!Int(size_t(k) + 1, &v[k])) return;
            if (v[0] != static_cast<int>(d->lights.size()))
                return Error("light indexes run 0, 1, 2, ... in order");
            d->lights.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
        } else if (cmd == "taxiway") {
            // Five words means a name, a width and at least two points.
            if (N() < 5) return Error("taxiway needs a name, a width and two points or more");
            Taxiway t{W(1), 0, {}};
            if (!Num(2, &t.width)) return;
            for (size_t i = 3; i < N(); ++i) {
                int p;
                if (!PointOf(i, &p)) return;
                t.points.push_back(p);
            }
            d->taxiways.push_back(t);
        } else if (cmd == "apron") {
            if (!Count(5, "apron needs two corners")) return;
            Rect r;
            if (Num(1, &r.x0) && Num(2, &r.z0) && Num(3, &r.x1) && Num(4, &r.z1))
                d->aprons.push_back(r);
        } else if (cmd == "run") {
            if (!Count(6, "run needs a name and two points")) return;
            Run r{W(1), 0, 0, 0, 0};
            if (Num(2, &r.x0) && Num(3, &r.z0) && Num(4, &r.x1) && Num(5, &r.z1))
                d->runs.push_back(r);
        } else if (cmd == "preview") {
            if (N() < 4) return Error("preview needs a name and two points or more");
            // Starts with one empty group. Each "|" closes the current group and opens a new one,
            // so "preview A p1 p2 | p3" gives the groups {p1, p2} and {p3}.
            Preview p{W(1), {{}}};
            for (size_t i = 2; i < N(); ++i) {
                if (W(i) == "|") {
                    // A "|" right after the name, two "|" in a row, or a "|" at the end (caught
                    // below) would leave a group with no points.
                    if (p.groups.back().empty()) return Error("an empty point group");
                    p.groups.push_back({});
                    continue;
                }
                int pt;
                if (!PointOf(i, &pt)) return;
                p.groups.back().push_back(pt);
            }
            if (p.groups.back().empty()) return Error("an empty point group");
            // Preview names must be unique. FindPreview scans the previews read so far.
            if (d->FindPreview(p.name)) return Error("a second preview named " + p.name);
            d->previews.push_back(p);
        } else if (cmd == "together") {
            if (N() < 3) return Error("together needs two previews or more");
            // The names are stored as written. Whether each one is a preview is checked later, by
            // the airport checker.
            d->together.push_back(std::vector<std::string>(l.words.begin() + 1, l.words.end()));
        } else if (cmd == "group") {
            int32_t g;
            // Groups are keyed by number, so a second line with the same number replaces the name.
            if (Count(3, "group needs a number and a name") && Int(1, &g)) d->groups[g] = W(2);
        } else if (cmd == "route") {
            if (!Count(9, "route needs a group, an entry, a name, four messages and a spare"))
                return;
            Route r;
            // The words after "route" are the group, the entry, the name and five numbers, which
            // go into `value[0]` to `value[4]`.
            if (!Int(1, &r.group) || !Int(2, &r.entry)) return;
            r.name = W(3);
            for (int k = 0; k < 5; ++k)
                if (!Int(size_t(k) + 4, &r.value[k])) return;
            if (r.name.size() > 16) return Error("a route name holds at most 16 characters");
            d->routes.push_back(r);
        } else if (cmd == "sid") {
            if (!Count(6, "sid needs a name and group/entry for configurations 0-3")) return;
            Sid s;
            s.name = W(1);
            // Each of the four words has the form "group/entry". "3/5" gives group 3 and entry 5,
            // while "3" (no slash) and "3/5x" (trailing text) are both rejected.
            for (int c = 0; c < 4; ++c) {
                const std::string& ge = W(size_t(c) + 2);
                char* end = nullptr;
                s.group[c] = static_cast<int>(std::strtol(ge.c_str(), &end, 10));
                if (!end || *end != '/') return Error("group/entry expected: " + ge);
                s.entry[c] = static_cast<int>(std::strtol(end + 1, &end, 10));
                if (*end) return Error("group/entry expected: " + ge);
            }
            d->sids.push_back(s);
        } else if (cmd == "exchange") {
            if (!Count(7, "exchange needs a code, a next word and four messages")) return;
            Exchange e;
            if (!Int(1, &e.code) || !Int(2, &e.next)) return;
            for (int k = 0; k < 4; ++k)
                if (!Int(size_t(k) + 3, &e.msg[k])) return;
            // Only exchange entries keep the line's '#' comment.
            e.comment = l.comment;
            d->exchanges.push_back(e);
        } else if (cmd == "scenery" || cmd == "demo") {
            // A demo line may carry a placement: eight words with "at" fifth, as in "demo f day 2
            // at x z turn". Any other demo line, like every scenery line, must have exactly four
            // words.
            const bool placed = cmd == "demo" && N() == 8 && W(4) == "at";
            if (!placed && !Count(4, cmd == "demo" ? "demo needs a file, day or night, a "
                                                     "resolution and maybe at <x> <z> <turn>"
                                                   : "scenery needs a file, day or night and a "
                                                     "resolution"))
                return;
            // `night` is taken from the word before the word is checked, so a word other than
            // "day" or "night" is still rejected on the next line.
            Scenery s{W(1), W(2) == "night", 0, cmd == "demo"};
            if (W(2) != "day" && W(2) != "night") return Error("day or night expected");
            if (!Int(3, &s.resolution)) return;
            // Resolutions 1-4 are accepted. The checker indexes its per-resolution chip capacity
            // with this value.
            if (s.resolution < 1 || s.resolution > 4) return Error("resolutions run 1-4");
            // Without a placement, x, z and turn keep their default of 0.
            if (placed && (!Num(5, &s.x) || !Num(6, &s.z) || !Num(7, &s.turn))) return;
            d->sceneries.push_back(s);
        } else if (cmd == "part") {
            static const std::set<std::string> kPlaces = {
                "near", "far", "top", "runs", "obj_0", "obj_1", "obj_2", "demo", "demoport"};
            if (!Count(4, "part needs a place, a resolution and a description")) return;
            Part p{W(1), 0, W(3)};
            // The place must be one of the nine names in the set. The resolution itself may be any
            // whole number.
            if (!kPlaces.count(p.place)) return Error("no place named " + p.place);
            int32_t r;
            if (!Int(2, &r)) return;
            p.resolution = r;
            d->parts.push_back(p);
        } else if (cmd == "sky") {
            // The entry word, a weather word and three colours of three numbers each: horizon from
            // position 2, middle from 5 and zenith from 8.
            if (!Count(11, "sky needs a weather word and three colours")) return;
            Sky s;
            s.word = W(1);
            if (Colour(2, s.horizon) && Colour(5, s.middle) && Colour(8, s.zenith))
                d->skies.push_back(s);
        } else {
            Error("unknown entry " + cmd);
        }
    }
};

}  // namespace

// Reads the whole file and reports every bad line instead of stopping at the first one. `*out` is
// reset first, so entries from an earlier read never mix in; on failure it holds the entries that
// did pass.
bool ReadDescription(const std::string& path, Description* out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", path.c_str());
        return false;
    }
    *out = Description{};
    out->path = path;
    Reader r{out};
    std::string text;
    // Line numbers start at 1 and count every line, blank ones included, so each message points to
    // its line in the file.
    for (int no = 1; std::getline(in, text); ++no) {
        Line l;
        l.where = path + ":" + std::to_string(no);
        if (!Split(text, &l)) {
            std::fprintf(stderr, "%s: a quote without its end\n", l.where.c_str());
            ++r.errors;
            continue;
        }
        // Blank and comment-only lines produce no words and are skipped.
        if (!l.words.empty()) r.Entry(l);
    }
    // True only when no line produced an error.
    return r.errors == 0;
}

}  // namespace airport
