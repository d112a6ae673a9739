// The phrase tables and the message composer: numbered texts read from the airport's .ms files,
// filled with one aircraft's data by the $-macros, a pending correction spliced in.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "controller/controller.h"
#include "base/base.h"
#include "simulation/simulation.h"
#include "world/world.h"
#include "wynbytes.h"

namespace {

// Bytes of each block that hold its file: reads never look past them.
int g_phrasesize[kPhraseBlocks] = {};
// One block per phrase file. The pointers are stored by SetPhraseBlock and not freed here, and
// each block must hold kPhraseBlockSize bytes.
char* g_phrases[kPhraseBlocks] = {};

// Appends to one 512-byte half: at most 511 bytes, always terminated.
class Writer {
  public:
    // The output is an empty string from the start, so a message that adds nothing is still
    // terminated.
    explicit Writer(char* out) : out_(out) { out_[0] = 0; }
    // Adds one byte plus its NUL. Once only the NUL's room is left, this byte and all later ones
    // are dropped.
    void Byte(char c) {
        if (n_ + 1 < kAtcText) out_[n_++] = c, out_[n_] = 0;
    }
    // At most `cap` bytes of `s`, up to its NUL; what does not fit is dropped.
    void Text(const char* s, size_t cap = kAtcText) {
        // strnlen bounds the read, so `s` need not have a NUL within `cap`. Record fields that
        // fill their whole array can go in this way.
        const size_t n = std::min(strnlen(s, cap), size_t(kAtcText - 1 - n_));
        std::memcpy(out_ + n_, s, n);
        n_ += int(n);
        out_[n_] = 0;
    }
    // The value is printed into a 32-byte buffer first and then goes through Text's limit.
    void Format(const char* format, int value) {
        char buf[32];
        std::snprintf(buf, sizeof buf, format, value);
        Text(buf);
    }

  private:
    char* out_;
    // Bytes written so far, not counting the NUL; always below kAtcText.
    int n_ = 0;
};

// Length of a char-array field, stopping at the array's size when the field has no NUL.
template <size_t N>
size_t Len(const char (&field)[N]) {
    return strnlen(field, N);
}
// Matches the whole field exactly: "JA" never matches a field holding "JAF", since the lengths
// differ.
template <size_t N>
bool Same(const char (&field)[N], const char* text) {
    return Len(field) == std::strlen(text) && std::strncmp(field, text, N) == 0;
}
// The same whole-field match, with ASCII case ignored, so "jaf" matches "JAF".
template <size_t N>
bool SameNoCase(const char (&field)[N], const char* text) {
    return Len(field) == std::strlen(text) && strncasecmp(field, text, N) == 0;
}

// The name of an airport entry (spot or runway) from its character `from` on; nothing for an
// index outside the table or a name too short.
void PlaceName(Writer& out, const AirportPlace* places, int count, int index, size_t from) {
    // With from = 5, a name "ABCDEFG" gives "FG", and a name of five bytes or fewer gives nothing.
    if (!places || index < 0 || index >= count) return;
    const char(&name)[17] = places[index].name;
    if (Len(name) < from + 1) return;
    out.Text(name + from, Len(name) - from);
}

// The aircraft's record and its object share one slot index. port is set whatever the slot.
struct Subject {
    const AircraftRecord* a = nullptr;
    const ObjectRecord* o = nullptr;
    const AirportRecord* port = nullptr;
};

// An index outside 0 to kAircraftSlots - 1 leaves both aircraft pointers null, so Macro then
// writes only the macros that need no aircraft.
Subject SubjectOf(int aircraft) {
    Subject s;
    s.port = GetAirportRecord();
    if (aircraft < 0 || aircraft >= kAircraftSlots) return s;
    if (AircraftTable* t = GetAircraftTable()) s.a = &(*t)[size_t(aircraft)];
    if (ObjectTable* o = GetObjectTable()) s.o = &(*o)[size_t(aircraft)];
    return s;
}

bool Military(const AircraftRecord& a) {
    return SameNoCase(a.callprefix, "JAF") || SameNoCase(a.callprefix, "JMF");
}

// Language 0 writes the Japanese airline name, then a number form chosen by callprefix; other
// languages choose by callprefix alone. "%3.3dG" pads to three digits, so flight 7 gives "007G". "
// %%%d" writes a literal percent sign before the number, so flight 123 gives " %123".
void Callsign(Writer& out, const AircraftRecord& a, int flight, int language) {
    if (language == 0) {
        out.Text(a.airlinej, Len(a.airlinej));
        if (SameNoCase(a.callprefix, "CAB"))
            out.Format("%3.3dG", flight);
        else if (SameNoCase(a.callprefix, "JAF") || Same(a.callprefix, "JA") ||
                 Same(a.callprefix, "JMF"))
            out.Text(a.callsign, Len(a.callsign));
        else
            out.Format("%4d", flight);
        return;
    }
    if (Military(a)) {
        out.Text(a.callsign, Len(a.callsign));
    } else if (Same(a.callprefix, "JA")) {
        out.Text(a.callprefix, Len(a.callprefix));
        out.Format("%d", flight);
    } else if (Same(a.callprefix, "CAB")) {
        out.Format("JA%3.3dG", flight);
    } else {
        out.Text(a.airline, Len(a.airline));
        out.Format(" %%%d", flight);
    }
}

// Language 0 adds one suffix after the Japanese port name for military aircraft and another for
// every other port except "rjbh", which gets none. A military aircraft with port "rjoh" gets a
// fixed text instead of the name in both languages.
void OtherAirport(Writer& out, const AircraftRecord& a, int language) {
    const bool military = Military(a);
    const bool miho = SameNoCase(a.port, "rjoh");
    if (language == 0) {
        if (military && miho) return out.Text("美保基地");
        out.Text(a.portnamej, Len(a.portnamej));
        if (military)
            out.Text("基地");
        else if (!SameNoCase(a.port, "rjbh"))
            out.Text("空港");
        return;
    }
    if (military && miho) return out.Text("Miho_Base");
    out.Text(a.portnamee, Len(a.portnamee));
    out.Text(military ? "_Base" : " Airport");
}

// Only airlines in the table write anything. The whole airline field must match, and the first
// match wins.
void GroundCompany(Writer& out, const AircraftRecord& a) {
    struct Company {
        const char* airline;
        const char* text;
    };
    static const Company kCompanies[] = {
        {"JAL", "日航整備_21"},         {"ANA", "全日空羽田_575"},
        {"SKY", "全日空羽田_575"},      {"JAS", "エアシステムタグ_14"},
        {"JCG", "エアシステムタグ_14"}, {"ANK", "エアニッポン羽田_193"},
        {"SLV", "ソルバエア羽田_55"},
    };
    for (const Company& c : kCompanies)
        if (Same(a.airline, c.airline)) return out.Text(c.text);
}

// The route-name entry that `$t` names: (choice - 1) x 3 + (subchoice - 1), entry 0 when either
// is 0; -1 outside the table.
int RouteEntry(const AircraftRecord& a) {
    // Example: choice 2 and subchoice 3 give 5. A negative result or one past routenames gives -1,
    // and then `$t` writes nothing.
    if (a.choice == 0 || a.subchoice == 0) return 0;
    const int e = (a.choice - 1) * 3 + (a.subchoice - 1);
    return e >= 0 && e < int(std::size(a.routenames)) ? e : -1;
}

// The spot entry that `$n` and `$v` name.
int NameEntry(const AircraftRecord& a) { return a.spot != -1 ? a.spot : a.choice - 1; }

// The first switch serves even when there is no aircraft; every later macro returns early without
// one. A byte that is no macro writes nothing.
void Macro(Writer& out, char m, const Subject& s, int language) {
    const int32_t flight = s.o ? s.o->flight : 0;
    const StageWeather& weather = GetStageWeather();
    switch (m) {  // the macros that need no aircraft
        case 'b':
            return out.Format("%d", weather.winddir);
        case 'z':
            return out.Format("%d", weather.windspeed);
        case 'g':
            // In other languages the value follows a literal percent sign and is padded to four
            // places: 998 gives "% 998".
            return out.Format(language == 0 ? "%4d" : "%%%4d", weather.pressure);
        case 'i': {
            const int letter = GetInformationLetter();
            if (letter >= 0 && letter < 26) out.Byte(char('A' + letter));
            return;
        }
        default:
            break;
    }
    if (!s.a) return;
    const AircraftRecord& a = *s.a;
    const AirportPlace* spots = s.port ? s.port->spots : nullptr;
    switch (m) {
        case '$':
            // "$$" goes through only while a correction is pending. ComposeExchangeMessage clears
            // the correction before it expands, so there this writes nothing.
            if (a.correction != 0) out.Text("$$");
            return;
        case 'C':
            // Language 0 writes the bare number; other languages write two forms in a row, so
            // flight 12 gives "@[#12][12]".
            if (language == 0) return out.Format("%d", flight);
            out.Format("@[#%d]", flight);
            return out.Format("[%d]", flight);
        case 'H':
            return out.Format("%3.3d", a.hdg);
        case 'J':
            for (size_t i = 0; i < Len(a.airlinee); ++i)
                out.Byte(a.airlinee[i] == ' ' ? '_' : a.airlinee[i]);
            return;
        case 'K':
            if (a.area == 0 || a.area == 1) out.Text("小松");
            return;
        case 'P':
            return out.Text(a.portnamee, Len(a.portnamee));
        case 'U':
            return out.Format("%%%d", flight);
        case 'V':
            // The table has 15 entries though spots go up to 63: others say nothing.
            if (a.spot >= 0 && a.spot < int(kSpotNumbers.size()))
                out.Format("Spot%d", kSpotNumbers[size_t(a.spot)]);
            return;
        case 'Y':
            return PlaceName(out, spots, kAirportSpots, a.spot, 5);
        case 'a': {
            if (!s.o) return;
            // The product is truncated, and value is twice f rounded down to hundreds: pos.y 1000
            // gives f = 3280 and value 6400. Other languages shorten values above 12000: 15000
            // gives 150.
            const int f = int(double(int(s.o->pos.y)) * 3.280839895013123);
            int value = 2 * 100 * (f / 100);
            if (language != 0 && value > 12000) value = value / 1000 * 10;
            return out.Format("%d", value);
        }
        case 'c':
            return Callsign(out, a, flight, language);
        case 'd':
            if (a.turn == 1) out.Text(language == 0 ? "右" : "right");
            if (a.turn == 2) out.Text(language == 0 ? "左" : "left");
            return;
        case 'e':
            return PlaceName(out, spots, kAirportSpots, a.place, 5);
        case 'f':
            return out.Format("%d", a.quantity);
        case 'h': {
            // Reciprocal of `choice`: 90 gives 270, 200 gives 20, 0 gives 180, and 180 gives 360
            // rather than 000.
            int r = a.choice + 180;
            if (r > 359) r = a.choice - 180;
            if (r < 0) r += 360;
            if (r == 0) r = 360;
            return out.Format("%3.3d", r);
        }
        case 'j':
            return out.Text(a.airlinej, Len(a.airlinej));
        case 'k':
            return out.Text(a.portnamej, Len(a.portnamej));
        case 'l':
            return out.Text(a.typename_, Len(a.typename_));
        case 'm':
            return out.Format("%d", a.amount);
        case 'n':
            return PlaceName(out, spots, kAirportSpots, NameEntry(a), 0);
        case 'p':
            return OtherAirport(out, a, language);
        case 'q':
            return out.Format(language == 0 ? "%d" : "%%%d", a.schedule);
        case 'r':
            if (!s.port) return;
            // An arrival on the ground has given up its runway: the one it landed on.
            if ((a.strip & 0x1000) == 0)
                return PlaceName(out, s.port->arrivals, kAirportRunways,
                                 (a.runway != 0 ? a.runway : a.landed) - 1, 0);
            return PlaceName(out, s.port->departures, kAirportRunways, a.choice - 1, 0);
        case 's': {
            if (!s.o) return;
            // Rounds to the nearest 10, and a units digit of 5 goes up: 143 gives 140, 145 gives
            // 150.
            int k = int(s.o->speed * 108 / 1.852);
            const int units = k % 10;
            k += units < 5 ? -units : 10 - units;
            return out.Format("%d", k);
        }
        case 't': {
            const int e = RouteEntry(a);
            // name2 may fill its array, so the array's whole size bounds the read.
            if (e >= 0) out.Text(a.routenames[e].name2, sizeof a.routenames[e].name2);
            return;
        }
        case 'u':
            return out.Format("#%d", flight);
        case 'v': {
            const int e = NameEntry(a);
            if (!spots || e < 0 || e >= kAirportSpots) return;
            const char(&name)[17] = spots[e].name;
            // Writes '#' and the part after the first blank; a name with no blank writes nothing
            // at all.
            const char* blank = static_cast<const char*>(std::memchr(name, ' ', Len(name)));
            if (!blank) return;
            out.Byte('#');
            return out.Text(blank + 1, size_t(name + Len(name) - (blank + 1)));
        }
        case 'w':
            return out.Text(a.portword, Len(a.portword));
        case 'y':
            return GroundCompany(out, a);
        default:
            return;  // not a macro: nothing
    }
}

// Message n of block `which`, copied into `text` (511 bytes at most).
int CopyPhrase(int which, int n, char* text, int* speaker) {
    // On a miss the text stays empty and the speaker stays 0. On a hit the text is cut to 511
    // bytes, and the count of bytes copied is returned.
    text[0] = 0;
    if (speaker) *speaker = 0;
    const char* found = nullptr;
    int word = 0;
    const int len = FindPhrase(reinterpret_cast<const uint8_t*>(g_phrases[which]),
                               g_phrasesize[which], n, &found, &word);
    if (len == 0) return 0;
    const int copy = len < kAtcText - 1 ? len : kAtcText - 1;
    std::memcpy(text, found, size_t(copy));
    text[copy] = 0;
    if (speaker) *speaker = word;
    return copy;
}

// Cuts `text` at its first "$$" and appends `joint` and the correction's text from its fifth
// byte on (a correction shorter than that adds nothing after the joint), within 511 bytes.
void SpliceCorrection(char* text, const char* joint, const char* correction) {
    // Only the first "$$" of the phrase counts; with none, the joint is added at the end. Example:
    // "ABC$$DEF", " correction " and "wxyzturn" give "ABC correction turn".
    if (char* cut = std::strstr(text, "$$")) *cut = 0;
    size_t n = std::strlen(text);
    const size_t room = kAtcText - 1;
    // Each piece takes only what is left of the 511 bytes; the rest is dropped.
    auto append = [&](const char* s) {
        const size_t add = strnlen(s, room - n);
        std::memcpy(text + n, s, add);
        n += add;
        text[n] = 0;
    };
    append(joint);
    if (std::strlen(correction) >= 5) append(correction + 4);
}

}  // namespace

char* GetPhraseBlock(int which) {
    return which >= 0 && which < kPhraseBlocks ? g_phrases[which] : nullptr;
}
// The size goes back to 0 with each new block, so lookups find nothing until SetPhraseBytes or
// ReadPhraseTables fills it.
void SetPhraseBlock(int which, char* block) {
    if (which < 0 || which >= kPhraseBlocks) return;
    g_phrases[which] = block;
    g_phrasesize[which] = 0;
}

// The table holds four bytes, then one 4-byte offset per message number. At each offset come an
// int32 speaker word and the NUL-ended text. Returns the text length without the NUL and points
// `text` into the table. It returns 0 for an index or offset past the size, for no NUL before the
// end or for empty text, and leaves text and speaker unset then.
int FindPhrase(const uint8_t* table, int size, int n, const char** text, int* speaker) {
    if (!table || size <= 0 || n < 0) return 0;
    wyn::ByteReader r(table, size_t(size));
    r.seek(4 + 4 * size_t(n));
    const uint32_t offset = r.u32();
    if (!r.ok() || !r.seek(offset)) return 0;
    const int32_t word = r.i32();
    if (!r.ok()) return 0;
    const uint8_t* start = table + r.pos();
    const void* end = std::memchr(start, 0, r.left());
    if (!end || end == start) return 0;
    *text = reinterpret_cast<const char*>(start);
    *speaker = word;
    return int(static_cast<const uint8_t*>(end) - start);
}

// Bytes past kPhraseBlockSize are dropped and a negative size counts as 0. A slot with no block
// ignores the call.
void SetPhraseBytes(int which, const void* bytes, int size) {
    if (which < 0 || which >= kPhraseBlocks || !g_phrases[which]) return;
    if (size < 0) size = 0;
    if (size > kPhraseBlockSize) size = kPhraseBlockSize;
    if (size) std::memcpy(g_phrases[which], bytes, size_t(size));
    g_phrasesize[which] = size;
}

// The three files fill the blocks in this order. A block whose read is cancelled keeps size 0, so
// its messages read as missing and no stale bytes are found.
void ReadPhraseTables(const char* airport) {
    static const char* const kFiles[kPhraseBlocks] = {"app_ee.ms", "app_jj.ms", "announ.ms"};
    for (int which = 0; which < kPhraseBlocks; ++which) {
        g_phrasesize[which] = 0;
        if (!g_phrases[which]) continue;
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "port\\%s\\atc\\%s", airport, kFiles[which]);
        int read = 0;
        if (ReadWholeFile(GetMainWindow(), path, g_phrases[which], kPhraseBlockSize, &read))
            g_phrasesize[which] = read;
    }
}

int GetAtcTextE(int n, char* text, int* speaker) {
    return CopyPhrase(PHRASE_ENGLISH, n, text, speaker);
}
int GetAtcTextJ(int n, char* text) { return CopyPhrase(PHRASE_JAPANESE, n, text, nullptr); }
int GetAnnounceText(int n, char* text) { return CopyPhrase(PHRASE_ANNOUNCE, n, text, nullptr); }

// `length` bounds the input along with its NUL, and the output stops at 511 bytes. A `$` followed
// by a byte above 0x7f is dropped together with that byte.
void ExpandAtcMacros(int aircraft, char* out, const char* in, int length, int language) {
    Writer o(out);
    const Subject s = SubjectOf(aircraft);
    for (int i = 0; i < length && in[i]; ++i) {
        if (in[i] != '$') {
            // The plain text up to the next macro goes at once.
            const char* from = in + i;
            size_t run = strnlen(from, size_t(length - i));
            if (const void* macro = std::memchr(from, '$', run))
                run = size_t(static_cast<const char*>(macro) - from);
            o.Text(from, run);
            // Minus one because the loop's ++i steps past the run's last byte.
            i += int(run) - 1;
            continue;
        }
        // "$" at the end of the text is dropped alone; otherwise it and the next byte go.
        if (i + 1 >= length || !in[i + 1]) break;
        const unsigned char m = static_cast<unsigned char>(in[++i]);
        if (m <= 0x7f) Macro(o, char(m), s, language);
    }
}

// `out` takes two halves of kAtcText bytes each: the Japanese text first, the English second. Kind
// 0x02 sets the row to state 3 with a timer of 90, and other kinds set state 1. The returned
// speaker word is the English text's, or the correction's when the correction is found.
int ComposeExchangeMessage(int position, ExchangeMessageCode code, char* out) {
    const int n = ExchangeMessageNumber(code);
    const int aircraft = ExchangeMessageAircraft(code);
    if (position >= 0 && position < kExchangeRows) {
        ExchangeRow& row = GetExchangeRows()[size_t(position)];
        if (ExchangeMessageKind(code) == 0x02) {
            row.state = 3;
            row.timer = 3 * 30;
        } else {
            row.state = 1;
        }
    }
    AircraftRecord* a = nullptr;
    if (AircraftTable* t = GetAircraftTable(); t && aircraft < kAircraftSlots)
        a = &(*t)[size_t(aircraft)];
    if (a) a->talking = 1;

    char english[kAtcText], japanese[kAtcText];
    int speaker = 0;
    // A missing message still yields a line that carries its number.
    if (!GetAtcTextE(n, english, &speaker))
        std::snprintf(english, sizeof english, "No%d,No ATC.", n);
    if (!GetAtcTextJ(n, japanese))
        std::snprintf(japanese, sizeof japanese, "%d番交信データがありません。", n);

    if (a && a->correction != 0) {
        char ce[kAtcText], cj[kAtcText];
        int cspeaker = 0;
        if (GetAtcTextE(a->correction, ce, &cspeaker)) speaker = cspeaker;
        GetAtcTextJ(a->correction, cj);
        SpliceCorrection(english, " correction ", ce);
        SpliceCorrection(japanese, "、訂正します", cj);
        // Cleared after use so the correction is spliced once; this also makes `$$` expand to
        // nothing below.
        a->correction = 0;
    }
    // Japanese expands with language 0 into the first half, English with language 1 into the
    // second.
    ExpandAtcMacros(aircraft, out, japanese, kAtcText, 0);
    ExpandAtcMacros(aircraft, out + kAtcText, english, kAtcText, 1);
    return speaker;
}
