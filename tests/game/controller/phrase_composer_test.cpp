// The phrase tables and the composer: reading records inside the bytes read, every macro in
// both languages, the callsign and other-airport forms, corrections and missing texts.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "radio_fixture.h"

namespace {

// Fills the whole buffer with 'x' before expanding, so any byte the expander leaves unwritten
// ahead of its terminator shows up in the returned string, which is read up to the first NUL.
// Language 0 gives the Japanese form and 1 the English, as the composer cases below use them.
std::string Expand(int aircraft, const std::string& in, int language) {
    char out[kAtcText];
    std::memset(out, 'x', sizeof out);
    ExpandAtcMacros(aircraft, out, in.c_str(), int(in.size()), language);
    return out;
}

// Knots as the game keeps a speed: world units per tick.
double Knots(double k) { return k * 1.852 / 108; }

// Slot 0 in a usable state: an airline flight at spot 3 of an airport with named spots and
// runways, flight number 123.
void Standard(RadioWorld& w) {
    AircraftRecord& a = w.A(0);
    SetText(a.callprefix, "ANA");
    SetText(a.airline, "ANA");
    SetText(a.airlinee, "All Nippon");
    SetText(a.airlinej, "全日空");
    SetText(a.callsign, "ANA-0123");
    SetText(a.typename_, "B767");
    SetText(a.portnamee, "Chitose");
    SetText(a.portnamej, "千歳");
    SetText(a.port, "rjcc");
    SetText(a.portword, "SAKURA");
    a.spot = 3;
    w.O(0).flight = 123;
    // Names all 16 spots by cycling through the 15 entries of kSpotNumbers, so spot 15 repeats
    // entry 0. The composer cases expect spot 3, the aircraft's spot, to read "SPOT 12".
    for (int i = 0; i < 16; ++i) {
        std::string name = "SPOT " + std::to_string(kSpotNumbers[size_t(i % 15)]);
        SetText(w.Port().spots[i].name, name.c_str());
    }
    SetText(w.Port().arrivals[0].name, "34L");
    SetText(w.Port().arrivals[1].name, "34R");
    SetText(w.Port().departures[0].name, "05");
    SetText(w.Port().departures[2].name, "16R");
}

}  // namespace

// FindPhrase returns the text's length and fills the text and speaker: "zero" gives 4 with speaker
// 1, "two" gives 3 with speaker 0. Every case in the second half must return 0 rather than read
// past the vector's size.
TEST(PhraseTable, ReadsOnlyInsideTheBytesRead) {
    const std::vector<uint8_t> good = PhraseTable({{0, 1, "zero"}, {2, 0, "two"}});
    const char* text = nullptr;
    int speaker = -1;
    EXPECT_EQ(FindPhrase(good.data(), int(good.size()), 0, &text, &speaker), 4);
    EXPECT_STREQ(text, "zero");
    EXPECT_EQ(speaker, 1);
    EXPECT_EQ(FindPhrase(good.data(), int(good.size()), 2, &text, &speaker), 3);
    EXPECT_EQ(speaker, 0);

    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> table;
        int n;
    };
    // Message 1 has no record, so it counts as an empty text; 5000 and -1 fall outside the offset
    // entries altogether.
    const Case missing[] = {
        {"an empty text", [&] { return good; }, 1},
        {"an offset entry past the bytes", [&] { return good; }, 5000},
        {"a negative number", [&] { return good; }, -1},
        {"an offset past the bytes",
         [&] {
             auto t = good;
             t[4] = 0xff, t[5] = 0xff;
             return t;
         },
         0},
        {"a record cut in its speaker word",
         [&] {
             auto t = good;
             // t[12] is taken as the start of message 2's record; keeping two bytes past it leaves
             // the speaker word half present.
             t.resize(size_t(t[12]) + 2);  // message 2's record, two bytes of its word
             return t;
         },
         2},
        {"a text without its NUL",
         [&] {
             auto t = good;
             // Dropping the last byte removes the terminator of "two", the final record, so its
             // text would run off the end of the bytes.
             t.pop_back();
             return t;
         },
         2},
        {"no bytes", [] { return std::vector<uint8_t>(); }, 0},
    };
    for (const Case& c : missing) {
        const std::vector<uint8_t> t = c.table();
        EXPECT_EQ(FindPhrase(t.data(), int(t.size()), c.n, &text, &speaker), 0) << c.what;
    }
}

// Fills the English, Japanese and announcement tables in one world. The accessors copy a message
// into a kAtcText buffer and return its length. The 600-byte English text comes back cut to 511
// bytes, and an absent number gives 0 with an empty string.
TEST(PhraseTable, CopiesMessagesOfTheThreeTablesAndCutsLongOnes) {
    RadioWorld w;
    w.English({{7, 1, "seven"}, {8, 0, std::string(600, 'e')}});
    w.Japanese({{7, 0, "七"}});
    w.Announcements({{20, 0, "@[a][b]"}});
    char text[kAtcText];
    int speaker = -1;
    EXPECT_EQ(GetAtcTextE(7, text, &speaker), 5);
    EXPECT_STREQ(text, "seven");
    EXPECT_EQ(speaker, 1);
    EXPECT_EQ(GetAtcTextE(8, text, &speaker), 511);
    EXPECT_EQ(std::strlen(text), 511u);
    EXPECT_EQ(GetAtcTextE(6, text, &speaker), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(GetAtcTextJ(7, text), 2);
    EXPECT_STREQ(text, "七");
    EXPECT_EQ(GetAnnounceText(20, text), 7);
    EXPECT_STREQ(text, "@[a][b]");
    // A table bigger than the block is read only up to the block's size.
    std::vector<uint8_t> big = PhraseTable({{0, 0, "x"}});
    // Pads the table to 70000 bytes with 'y'; message 0 must still be found, because reading stops
    // at the phrase block's size.
    big.resize(70000, 'y');
    SetPhraseBytes(PHRASE_ENGLISH, big.data(), int(big.size()));
    EXPECT_EQ(GetAtcTextE(0, text, &speaker), 1);
}

// Each case starts from a fresh world set up by Standard, applies its own change, then expands the
// input in Japanese (0) and in English (1). The cases pin several conversions. A choice of 200
// becomes heading 020 (200 + 180 = 380, wrapped), while 180 shows as 360 rather than 000. A speed
// of 145.0 knots rounds up to 150, and 144.9 rounds down to 140. A pressure of 992 is padded to
// four characters, and its English form takes a leading '%'. "$$" survives only while a correction
// is pending. An unknown "$x" drops both bytes, and a trailing lone '$' is dropped too.
TEST(Composer, EveryMacroInBothLanguages) {
    struct Case {
        const char* in;
        std::function<void(RadioWorld&)> set;
        const char* japanese;
        const char* english;
    };
    const auto none = [](RadioWorld&) {};
    const Case cases[] = {
        {"$C.", none, "123.", "@[#123][123]."},
        {"$H", [](RadioWorld& w) { w.A(0).hdg = 45; }, "045", "045"},
        {"$J", none, "All_Nippon", "All_Nippon"},
        {"$K", [](RadioWorld& w) { w.A(0).area = 1; }, "小松", "小松"},
        {"[$K]", [](RadioWorld& w) { w.A(0).area = 2; }, "[]", "[]"},
        {"$P", none, "Chitose", "Chitose"},
        {"$U", none, "%123", "%123"},
        {"$V", none, "Spot12", "Spot12"},
        {"$Y", none, "12", "12"},
        {"$b-$z",
         [](RadioWorld&) {
             GetStageWeather() = {340, 15, 2992};
         },
         "340-15", "340-15"},
        {"$d", [](RadioWorld& w) { w.A(0).turn = 1; }, "右", "right"},
        {"$d", [](RadioWorld& w) { w.A(0).turn = 2; }, "左", "left"},
        {"[$d]", [](RadioWorld& w) { w.A(0).turn = 3; }, "[]", "[]"},
        {"$e", [](RadioWorld& w) { w.A(0).place = 4; }, "15", "15"},
        {"$f", [](RadioWorld& w) { w.A(0).quantity = 250; }, "250", "250"},
        {"$i", none, "A", "A"},
        {"$j$k", none, "全日空千歳", "全日空千歳"},
        {"$l", none, "B767", "B767"},
        {"$m", [](RadioWorld& w) { w.A(0).amount = 7500; }, "7500", "7500"},
        {"$n", none, "SPOT 12", "SPOT 12"},
        {"$n",
         [](RadioWorld& w) {
             w.A(0).spot = -1;
             w.A(0).choice = 2;
         },
         "SPOT 5", "SPOT 5"},
        {"$q", [](RadioWorld& w) { w.A(0).schedule = 42; }, "42", "%42"},
        {"$r", [](RadioWorld& w) { w.A(0).runway = 2; }, "34R", "34R"},
        // Touched down: the runway given up, the one it landed on.
        {"$r",
         [](RadioWorld& w) {
             w.A(0).runway = 0;
             w.A(0).landed = 2;
         },
         "34R", "34R"},
        {"$r",
         [](RadioWorld& w) {
             w.A(0).strip = 0x1302;
             w.A(0).choice = 3;
         },
         "16R", "16R"},
        {"$t",
         [](RadioWorld& w) {
             w.A(0).choice = 2;
             w.A(0).subchoice = 3;
             SetText(w.A(0).routenames[5].name2, "WEST_ROUTE");
         },
         "WEST_ROUTE", "WEST_ROUTE"},
        {"$t", [](RadioWorld& w) { SetText(w.A(0).routenames[0].name2, "FIRST"); }, "FIRST",
         "FIRST"},
        {"$u", none, "#123", "#123"},
        {"$v", none, "#12", "#12"},
        {"$w", none, "SAKURA", "SAKURA"},
        {"$$", [](RadioWorld& w) { w.A(0).correction = 9; }, "$$", "$$"},
        {"A $$ B", none, "A  B", "A  B"},
        // The Part's numbers: heights, headings, speeds, the altimeter.
        {"$a", [](RadioWorld& w) { w.O(0).pos.y = 1000.4; }, "6400", "6400"},
        {"$a", [](RadioWorld& w) { w.O(0).pos.y = 2347; }, "15400", "150"},
        {"$a", [](RadioWorld& w) { w.O(0).pos.y = 1829; }, "12000", "12000"},
        {"$h", [](RadioWorld& w) { w.A(0).choice = 180; }, "360", "360"},
        {"$h", [](RadioWorld& w) { w.A(0).choice = 90; }, "270", "270"},
        {"$h", [](RadioWorld& w) { w.A(0).choice = 200; }, "020", "020"},
        {"$s", [](RadioWorld& w) { w.O(0).speed = Knots(145.0); }, "150", "150"},
        {"$s", [](RadioWorld& w) { w.O(0).speed = Knots(144.9); }, "140", "140"},
        {"$gX", [](RadioWorld&) { GetStageWeather().pressure = 2992; }, "2992X", "%2992X"},
        {"$g", [](RadioWorld&) { GetStageWeather().pressure = 992; }, " 992", "% 992"},
        // Not macros: both bytes go.
        {"a$xb", none, "ab", "ab"},
        {"a$\x82"
         "b",
         none, "ab", "ab"},
        {"ab$", none, "ab", "ab"},
    };
    // The world is rebuilt for every case, so no case's change to the aircraft, port or weather
    // leaks into the next one.
    for (const Case& c : cases) {
        RadioWorld w;
        Standard(w);
        c.set(w);
        EXPECT_EQ(Expand(0, c.in, 0), c.japanese) << c.in;
        EXPECT_EQ(Expand(0, c.in, 1), c.english) << c.in;
    }
}

TEST(Composer, IndexesOutsideTheirTablesInsertNothing) {
    struct Case {
        const char* in;
        std::function<void(RadioWorld&)> set;
    };
    // In every case the airline is set to "XYZ" first. The angle brackets make an empty insertion
    // visible as "<>", so each case expects exactly that.
    const Case cases[] = {
        {"$Y", [](RadioWorld& w) { w.A(0).spot = -1; }},
        {"$Y", [](RadioWorld& w) { SetText(w.Port().spots[3].name, "SPOT"); }},  // too short
        {"$Y", [](RadioWorld& w) { w.A(0).spot = 64; }},
        {"$V", [](RadioWorld& w) { w.A(0).spot = 15; }},  // the table has 15 entries
        {"$V", [](RadioWorld& w) { w.A(0).spot = -1; }},
        {"$e", [](RadioWorld& w) { w.A(0).place = -5; }},
        {"$n", [](RadioWorld& w) { w.A(0).spot = -1; }},  // and `choice` 0
        {"$v", [](RadioWorld& w) { w.A(0).spot = 70; }},
        {"$v", [](RadioWorld& w) { SetText(w.Port().spots[3].name, "SPOT12"); }},  // no blank
        {"$r", [](RadioWorld& w) { w.A(0).runway = 0; }},                          // nor landed
        {"$r",
         [](RadioWorld& w) {
             w.A(0).runway = 0;
             w.A(0).landed = 9;
         }},
        {"$r", [](RadioWorld& w) { w.A(0).runway = 9; }},
        {"$r", [](RadioWorld& w) { w.A(0).strip = 0x1000; }},  // departure, `choice` 0
        {"$t",
         [](RadioWorld& w) {
             w.A(0).choice = 17;
             w.A(0).subchoice = 1;
         }},
        {"$y", [](RadioWorld&) {}},  // an airline without a ground company
    };
    for (const Case& c : cases) {
        RadioWorld w;
        Standard(w);
        SetText(w.A(0).airline, "XYZ");
        c.set(w);
        EXPECT_EQ(Expand(0, std::string("<") + c.in + ">", 1), "<>") << c.in;
    }
    // Without tables every aircraft macro is empty; the weather ones still speak.
    SetAircraftTable(nullptr);
    EXPECT_EQ(Expand(0, "<$c$a$p$i>", 1), "<A>");
    // A fresh world, expanding for aircraft 25, also gives nothing for either $c or $j.
    RadioWorld w;
    EXPECT_EQ(Expand(25, "<$c$j>", 0), "<>");
}

// Shows how each prefix matches in each language. CAB and JA match in either case in Japanese but
// only exactly in English. JAF matches in either case in both languages. JMF matches in either
// case in English but only in upper case in Japanese. Any prefix that fails to match falls back to
// the airline name and the flight number.
TEST(Composer, CallsignsByTheirPrefix) {
    struct Case {
        const char* prefix;
        const char* japanese;
        const char* english;
    };
    const Case cases[] = {
        {"CAB", "航空局123G", "JA123G"},
        {"cab", "航空局123G", "XYZ %123"},  // Japanese compares without case, English exactly
        {"JA", "航空局JA-8123", "JA123"},
        {"ja", "航空局 123", "XYZ %123"},
        {"JAF", "航空局JA-8123", "JA-8123"},
        {"jaf", "航空局JA-8123", "JA-8123"},
        {"JMF", "航空局JA-8123", "JA-8123"},
        {"jmf", "航空局 123", "JA-8123"},
        {"XYZ", "航空局 123", "XYZ %123"},
    };
    for (const Case& c : cases) {
        RadioWorld w;
        SetText(w.A(0).callprefix, c.prefix);
        SetText(w.A(0).airline, "XYZ");
        SetText(w.A(0).airlinej, "航空局");
        SetText(w.A(0).callsign, "JA-8123");
        w.O(0).flight = 123;
        EXPECT_EQ(Expand(0, "$c", 0), c.japanese) << c.prefix;
        EXPECT_EQ(Expand(0, "$c", 1), c.english) << c.prefix;
    }
    RadioWorld w;
    SetText(w.A(0).callprefix, "CAB");
    w.O(0).flight = 5;
    // The CAB form pads the flight number to three digits: flight 5 gives "JA005G".
    EXPECT_EQ(Expand(0, "$c", 1), "JA005G");
}

TEST(Composer, OtherAirportsAndGroundCompanies) {
    struct Port {
        const char* prefix;
        const char* port;
        const char* japanese;
        const char* english;
    };
    const Port ports[] = {
        {"JAF", "rjoh", "美保基地", "Miho_Base"},
        {"JMF", "rjfz", "築城基地", "Tsuiki_Base"},
        {"ANA", "rjbh", "築城", "Tsuiki Airport"},
        {"ANA", "rjfz", "築城空港", "Tsuiki Airport"},
    };
    // The same English and Japanese port names are set in every case. The output differs only by
    // the prefix and the port code, which choose between a base name, the plain Japanese name and
    // the airport form.
    for (const Port& c : ports) {
        RadioWorld w;
        SetText(w.A(0).callprefix, c.prefix);
        SetText(w.A(0).port, c.port);
        SetText(w.A(0).portnamee, "Tsuiki");
        SetText(w.A(0).portnamej, "築城");
        EXPECT_EQ(Expand(0, "$p", 0), c.japanese) << c.prefix << " " << c.port;
        EXPECT_EQ(Expand(0, "$p", 1), c.english) << c.prefix << " " << c.port;
    }
    struct Company {
        const char* airline;
        const char* text;
    };
    const Company companies[] = {
        {"JAL", "日航整備_21"},         {"ANA", "全日空羽田_575"},
        {"SKY", "全日空羽田_575"},      {"JAS", "エアシステムタグ_14"},
        {"JCG", "エアシステムタグ_14"}, {"ANK", "エアニッポン羽田_193"},
        {"SLV", "ソルバエア羽田_55"},   {"JALX", ""},
    };
    // "JALX" yields an empty string, so the airline is matched on its whole code rather than on a
    // prefix. SKY shares ANA's company, and JCG shares JAS's.
    for (const Company& c : companies) {
        RadioWorld w;
        SetText(w.A(0).airline, c.airline);
        EXPECT_EQ(Expand(0, "$y", 1), c.text) << c.airline;
    }
}

TEST(Composer, StopsAt511BytesAndAtANul) {
    RadioWorld w;
    Standard(w);
    // Plain text is cut at 511 bytes as well.
    EXPECT_EQ(Expand(0, std::string(600, 'a'), 1).size(), 511u);
    std::string many;
    // Each "$J" expands to "All_Nippon", ten bytes with the space turned into an underscore. One
    // hundred of them would make 1000 bytes, so the output is cut to 511, which ends partway
    // through an expansion.
    for (int i = 0; i < 100; ++i) many += "$J";  // 10 bytes each
    const std::string out = Expand(0, many, 1);
    EXPECT_EQ(out.size(), 511u);
    EXPECT_EQ(out.substr(0, 10), "All_Nippon");
    // `length` and a NUL both end the input.
    char buf[kAtcText];
    // With a length of 3, the input stops before "$J", so the macro is never seen.
    ExpandAtcMacros(0, buf, "abc$J", 3, 1);
    EXPECT_STREQ(buf, "abc");
    // Here the length allows 5 bytes, but the embedded NUL ends the input after "ab".
    ExpandAtcMacros(0, buf, "ab\0$J", 5, 1);
    EXPECT_STREQ(buf, "ab");
}

TEST(Composer, ComposesTheRowStateTheTextsAndTheSpeaker) {
    RadioWorld w;
    Standard(w);
    w.English({{100, 0, "$c, hello."}, {101, 1, "$c, bye."}, {102, 0, "x"}});
    // Numbers past a table's offsets would read its records as offsets: the tables cover them.
    w.Japanese({{100, 0, "$c、こんにちは。"}, {102, 0, "x"}});
    // The composer writes the Japanese text at out and the English text at out + kAtcText, hence a
    // buffer of twice the size.
    char out[2 * kAtcText];
    ExchangeRow& row = GetExchangeRows()[2];
    row = ExchangeRow{};
    // A kExchangeMore message puts row 2 in state 1 with timer 0, marks the aircraft as talking,
    // and returns speaker 0. A kExchangeLast message instead gives state 3 and timer 90.
    EXPECT_EQ(ComposeExchangeMessage(2, MakeExchangeMessage(100, kExchangeMore, 0), out), 0);
    EXPECT_EQ(row.state, 1);
    EXPECT_EQ(row.timer, 0);
    EXPECT_EQ(w.A(0).talking, 1);
    EXPECT_STREQ(out, "全日空 123、こんにちは。");
    EXPECT_STREQ(out + kAtcText, "ANA %123, hello.");
    // Message 101 has no Japanese record, so a generated "no data" text carrying the number takes
    // its place. The returned speaker is 1, the one from the English record.
    EXPECT_EQ(ComposeExchangeMessage(2, MakeExchangeMessage(101, kExchangeLast, 0), out), 1);
    EXPECT_EQ(row.state, 3);
    EXPECT_EQ(row.timer, 90);
    EXPECT_STREQ(out, "101番交信データがありません。");  // missing Japanese
    EXPECT_STREQ(out + kAtcText, "ANA %123, bye.");
    EXPECT_EQ(ComposeExchangeMessage(2, MakeExchangeMessage(77, kExchangeLast, 0), out), 0);
    EXPECT_STREQ(out, "77番交信データがありません。");
    EXPECT_STREQ(out + kAtcText, "No77,No ATC.");
    // The exchange rows are shared state that outlives this test, so row 2 is reset here for the
    // tests that follow.
    row = ExchangeRow{};
}

TEST(Composer, SplicesAPendingCorrection) {
    struct Case {
        const char* what;
        std::vector<Phrase> english, japanese;
        int speaker;
        const char* outj;
        const char* oute;
    };
    // With correction 9 pending, "$$" becomes the correction joint, and any text after "$$" is
    // dropped. The correction's text follows the joint from its fifth byte on, so "$c, turn left"
    // contributes "turn left", while a text of four bytes or fewer adds nothing. The speaker
    // returned is the correction's, if it exists, and otherwise the message's. A text without "$$"
    // takes the joint at its end.
    const Case cases[] = {
        {"the Part's example",
         {{1, 0, "A $$ B"}, {9, 1, "$c, turn left"}},
         {{1, 0, "あ$$い"}, {9, 1, "$c、左へ"}},
         1,
         "あ、訂正します左へ",
         "A  correction turn left"},
        {"a correction shorter than five bytes adds nothing after the joint",
         {{1, 0, "A $$ B"}, {9, 1, "$c,"}},
         {{1, 0, "あ$$い"}, {9, 1, "$c"}},
         1,
         "あ、訂正します",
         "A  correction "},
        {"a missing correction keeps the message's speaker",
         {{1, 0, "A $$ B"}},
         {{1, 0, "あ$$い"}},
         0,
         "あ、訂正します",
         "A  correction "},
        {"a text without $$ gets the correction at its end",
         {{1, 1, "A B"}, {9, 0, "$c, C"}},
         {{1, 1, "あい"}, {9, 0, "$c、う"}},
         0,
         "あい、訂正しますう",
         "A B correction C"},
        {"the splice stops at 511 bytes",
         {{1, 0, std::string(500, 'a') + "$$"}, {9, 0, "$c, " + std::string(100, 'b')}},
         {{1, 0, "x"}},
         0,
         "x、訂正します",
         nullptr},
    };
    for (const Case& c : cases) {
        RadioWorld w;
        Standard(w);
        w.English(c.english);
        w.Japanese(c.japanese);
        w.A(0).correction = 9;
        char out[2 * kAtcText];
        // Composing uses up the pending correction, which is why the next check expects the field
        // to be back at 0.
        EXPECT_EQ(ComposeExchangeMessage(0, MakeExchangeMessage(1, 0, 0), out), c.speaker)
            << c.what;
        EXPECT_EQ(w.A(0).correction, 0) << c.what;
        EXPECT_STREQ(out, c.outj) << c.what;
        if (c.oute) {
            EXPECT_STREQ(out + kAtcText, c.oute) << c.what;
        } else {
            // With 500 'a' bytes ahead of the joint, the English text reaches the 511-byte cap
            // partway through it: bytes 500 to 510 hold " correction", and nothing from message 9
            // fits.
            const std::string e = out + kAtcText;
            EXPECT_EQ(e.size(), 511u) << c.what;
            EXPECT_EQ(e.substr(500, 11), " correction") << c.what;
        }
    }
    // Message 1 was composed into row 0 in each case, so that shared row is reset once the cases
    // are done.
    GetExchangeRows()[0] = ExchangeRow{};
}
