// The airport's files at their byte offsets: the airport record in both forms, the route and
// SID file with its skipped records and cut blocks, the SID lookup, the exchange, point and
// route-preview files.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "world/airportfiles.h"

namespace {

// Reads a signed little-endian 32-bit word at byte `at`. The top byte is widened to unsigned
// before its shift into the sign bit, so bytes ff ff ff ff give -1.
int32_t I32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                static_cast<uint32_t>(b[at + 3]) << 24);
}
// Appends `v` as four little-endian bytes, low byte first: 0x12345 becomes 45 23 01 00, and -1
// becomes ff ff ff ff.
void Put32(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8 * i));
}
// Writes a fixed-width text field: at most `field` bytes of `text`, then zero padding. A text of
// exactly `field` characters, such as "SIXTEENCHARSLONG" in 16, fills the field and leaves no NUL.
void PutText(std::vector<uint8_t>& b, const char* text, size_t field) {
    const size_t n = strnlen(text, field);
    b.insert(b.end(), text, text + n);
    b.insert(b.end(), field - n, 0);
}

// A record whose every field holds a value of its own, so that a field read from the wrong
// offset shows.
AirportRecord Distinct() {
    // Zero-initialised, so any byte not set below reads back as zero.
    AirportRecord r = {};
    std::strcpy(r.name, "TOKYO TEST AIRPORT 0123456789ABC");  // 32 characters, no NUL
    r.yaw = 12.5;
    r.yaw2 = -7.25;
    // Place k gets values that belong to k alone. Spot 3 gets x 1003, z -2003, height 6 and
    // heading 103. Arrivals use k = 200 + i, so arrival 0 has x 1200; departures use 300 + i, so
    // departure i has heading 400 + i, which is what the offset checks below look for.
    auto place = [](AirportPlace& p, int k) {
        std::snprintf(p.name, sizeof p.name, "P%d", k);
        p.x = 1000 + k;
        p.z = -2000 - k;
        p.height = 3 + k;
        p.heading = 100 + k;
    };
    for (int i = 0; i < kAirportSpots; ++i) place(r.spots[i], i);
    std::strcpy(r.spots[1].name, "SPOT 5 LONGNAME!");  // 16 characters, no NUL
    for (int i = 0; i < kAirportRunways; ++i) place(r.arrivals[i], 200 + i);
    for (int i = 0; i < kAirportRunways; ++i) place(r.departures[i], 300 + i);
    r.lights = 5;
    for (int i = 0; i < kAirportLights; ++i) {
        AirportLight& g = r.light[i];
        // Light i's eight words. For i = 0 they run 1, 2, 3, 200, 100, 50, 300, 9. The first and
        // seventh words are checked at the light's offsets +0 and +24.
        g = {10 * i + 1, 10 * i + 2, 10 * i + 3, 200 + i, 100 + i, 50 + i, 300 + i, 9};
    }
    return r;
}

void ExpectPlace(const AirportPlace& got, const AirportPlace& want, const std::string& what) {
    EXPECT_STREQ(got.name, want.name) << what;
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.z, want.z) << what;
    EXPECT_EQ(got.height, want.height) << what;
    EXPECT_EQ(got.heading, want.heading) << what;
}

// Writes the distinct record in each form and checks where every field lands. The spots start at
// 0x30 and take 32 bytes each, so the arrivals begin at 0x30 + 64 × 32 = 0x830 in .ad3 and at 0x30
// + 16 × 32 = 0x230 in .ad2. Eight 32-byte arrivals and eight departures follow, then the light
// count and the light array at +4.
TEST(AirportImage, RoundTripsAtEveryOffsetInBothForms) {
    struct Form {
        AirportForm form;
        size_t size, arrivals, departures, lights, light;
        int spots;
    };
    const Form forms[] = {{AIRPORT_AD3, 2872, 0x830, 0x930, 0xa30, 0xa34, 64},
                          {AIRPORT_AD2, 1336, 0x230, 0x330, 0x430, 0x434, 16}};
    const AirportRecord rec = Distinct();
    for (const Form& f : forms) {
        // Eight guard bytes of 0xee past the image show whether the writer runs over its returned
        // size.
        std::vector<uint8_t> img(f.size + 8, 0xee);
        ASSERT_EQ(WriteAirportImage(rec, f.form, img.data()), f.size);
        EXPECT_EQ(img[f.size], 0xee) << "nothing past the image";
        // The name fills bytes 0-31, yaw and yaw2 are raw doubles at 0x20 and 0x28, and the spots
        // follow at 0x30.
        EXPECT_EQ(std::memcmp(img.data(), rec.name, 32), 0);
        double yaw, yaw2;
        std::memcpy(&yaw, &img[0x20], 8);
        std::memcpy(&yaw2, &img[0x28], 8);
        EXPECT_EQ(yaw, 12.5);
        EXPECT_EQ(yaw2, -7.25);
        for (int i = 0; i < f.spots; ++i) {
            // Spot i is a 16-byte name, then x, z, height and heading as 32-bit words at +16, +20,
            // +24 and +28. For example, spot 2 sits at 0x70 with its x at 0x80.
            const size_t at = 0x30 + 32 * size_t(i);
            // strnlen caps the compare at 16 bytes, because spot 1's name fills its field with no
            // NUL.
            EXPECT_EQ(
                std::string(reinterpret_cast<char*>(&img[at]), strnlen(rec.spots[i].name, 16)),
                rec.spots[i].name);
            EXPECT_EQ(I32(img, at + 16), 1000 + i);
            EXPECT_EQ(I32(img, at + 20), -2000 - i);
            EXPECT_EQ(I32(img, at + 24), 3 + i);
            EXPECT_EQ(I32(img, at + 28), 100 + i);
        }
        // Only the first eight arrivals, departures and lights are checked. Arrival x at +16 holds
        // 1200 + i, and departure heading at +28 holds 400 + i.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(I32(img, f.arrivals + 32 * size_t(i) + 16), 1200 + i);
            EXPECT_EQ(I32(img, f.departures + 32 * size_t(i) + 28), 400 + i);
            EXPECT_EQ(I32(img, f.light + 32 * size_t(i)), 10 * i + 1);
            EXPECT_EQ(I32(img, f.light + 32 * size_t(i) + 24), 300 + i);
        }
        EXPECT_EQ(I32(img, f.lights), 5);

        AirportRecord back;
        ReadAirportImage(img.data(), f.size, f.form, &back);
        EXPECT_STREQ(back.name, rec.name);  // 32 bytes without a NUL end at the field's end
        EXPECT_EQ(back.yaw, rec.yaw);
        EXPECT_EQ(back.yaw2, rec.yaw2);
        for (int i = 0; i < f.spots; ++i)
            ExpectPlace(back.spots[i], rec.spots[i], "spot " + std::to_string(i));
        // Spots that the form has no room for (16-63 in .ad2) come back as empty places.
        for (int i = f.spots; i < kAirportSpots; ++i)
            ExpectPlace(back.spots[i], AirportPlace{}, "empty spot " + std::to_string(i));
        for (int i = 0; i < 8; ++i) {
            ExpectPlace(back.arrivals[i], rec.arrivals[i], "arrival");
            ExpectPlace(back.departures[i], rec.departures[i], "departure");
            // Lights are compared byte for byte across the whole struct.
            EXPECT_EQ(std::memcmp(&back.light[i], &rec.light[i], sizeof(AirportLight)), 0);
        }
        EXPECT_EQ(back.lights, 5);
    }
}

// An .ad2 record run through ConvertAirportRecord must produce exactly the .ad3 image of the same
// record with spots 16-63 cleared.
TEST(AirportImage, AnAd2OnlyAirportLandsAtTheAd3Offsets) {
    const AirportRecord rec = Distinct();
    std::vector<uint8_t> ad2(kAd2Size), ad3(kAd3Size), expect(kAd3Size);
    WriteAirportImage(rec, AIRPORT_AD2, ad2.data());
    AirportRecord converted;
    ConvertAirportRecord(&converted, ad2.data(), ad2.size());
    WriteAirportImage(converted, AIRPORT_AD3, ad3.data());
    // The same record written as .ad3 with spots 16-63 emptied.
    AirportRecord sixteen = rec;
    for (int i = 16; i < kAirportSpots; ++i) sixteen.spots[i] = AirportPlace{};
    WriteAirportImage(sixteen, AIRPORT_AD3, expect.data());
    EXPECT_EQ(ad3, expect);
    // The first arrival's x, 1000 + 200, sits at the .ad3 arrival offset and not at the .ad2 one
    // (0x230).
    EXPECT_EQ(I32(ad3, 0x830 + 16), 1200);  // the first arrival's x
    EXPECT_EQ(I32(ad3, 0xa30), 5);
    EXPECT_EQ(I32(ad3, 0xa34 + 8), 3);  // the first light's y
}

// The light count read back is held to 0-8: 12 reads as 8 and -3 as 0.
TEST(AirportImage, ShortFilesReadZerosAndTheLightCountIsHeld) {
    AirportRecord rec = Distinct();
    std::vector<uint8_t> img(kAd3Size);
    struct Case {
        int32_t lights, expected;
    };
    for (const Case& c : {Case{12, 8}, Case{-3, 0}, Case{8, 8}, Case{0, 0}}) {
        rec.lights = c.lights;
        WriteAirportImage(rec, AIRPORT_AD3, img.data());
        AirportRecord back;
        ReadAirportImage(img.data(), img.size(), AIRPORT_AD3, &back);
        EXPECT_EQ(back.lights, c.expected) << c.lights;
    }
    AirportRecord back;
    // 0x40 bytes cover the 32-byte name, the two doubles and spot 0's 16-byte name. Spot 0's x at
    // 0x40 lies past the bytes given, so it reads 0.
    ReadAirportImage(img.data(), 0x40, AIRPORT_AD3, &back);  // name, angles, half a spot
    EXPECT_STREQ(back.name, rec.name);
    EXPECT_STREQ(back.spots[0].name, "P0");
    EXPECT_EQ(back.spots[0].x, 0);
    EXPECT_EQ(back.arrivals[0].x, 0);
    // No bytes at all give a record whose name is empty.
    ReadAirportImage(nullptr, 0, AIRPORT_AD2, &back);
    EXPECT_EQ(back.name[0], 0);
}

// A route record's bytes.
void Route(std::vector<uint8_t>& b, int32_t group, int32_t index, int32_t first, const char* name) {
    // A route record is 44 bytes: group, index, five values from `first` up, and a 16-byte name.
    // The 44 subtracted in the SID-block size check below is this record's length.
    Put32(b, group);
    Put32(b, index);
    for (int k = 0; k < 5; ++k) Put32(b, first + k);
    PutText(b, name, 16);
}
void Sid(std::vector<uint8_t>& b, const char* name, std::array<uint8_t, 4> a,
         std::array<uint8_t, 4> bb) {
    // A SID entry is 16 bytes: an 8-byte name, then four `a` bytes and four `b` bytes, one per
    // runway configuration.
    PutText(b, name, 8);
    b.insert(b.end(), a.begin(), a.end());
    b.insert(b.end(), bb.begin(), bb.end());
}

TEST(RouteFile, RecordsListsAndTheSidBlock) {
    std::vector<uint8_t> b;
    // Index 0 is kept in the entry table but never appears in a list.
    Route(b, 1, 0, 100, "ZERO");       // index 0: stored, never listed
    // Only the low 16 bits of each value are kept: 0x12345 becomes 0x2345, and the fifth value
    // 0x12349 becomes 0x2349.
    Route(b, 1, 3, 0x12345, "THREE");  // values cut to 16 bits
    Route(b, 1, 5, 200, "SIXTEENCHARSLONG");
    Route(b, 16, 1, 300, "BADGROUP");  // skipped
    Route(b, 2, 32, 300, "BADINDEX");  // skipped
    Route(b, -2, 1, 300, "NEGATIVE");  // skipped
    // Nine records for group 4 at indices 21-29. All nine are stored, but the list stops after its
    // first kRouteListed.
    for (int i = 1; i <= 9; ++i) Route(b, 4, 20 + i, i, ("N" + std::to_string(i)).c_str());
    // The group -1 record ends the route run; the SID block starts right after it.
    Route(b, -1, 0, 0, "");
    Sid(b, "ALPHA", {1, 2, 3, 4}, {5, 6, 7, 8});

    RouteTable routes;
    std::unique_ptr<SidTable> sids(new SidTable);
    ReadRouteFile(b.data(), b.size(), &routes, sids.get());
    EXPECT_STREQ(routes.entry[1][0].name, "ZERO");
    EXPECT_EQ(routes.entry[1][0].value[0], 100);
    EXPECT_EQ(routes.entry[1][3].value[0], 0x2345);
    EXPECT_EQ(routes.entry[1][3].value[4], 0x2349);
    EXPECT_STREQ(routes.entry[1][5].name, "SIXTEENCHARSLONG");
    // Group 1's list holds the listed indices in file order (3, then 5), followed by 0.
    EXPECT_EQ(routes.list[1][0], 3);
    EXPECT_EQ(routes.list[1][1], 5);
    EXPECT_EQ(routes.list[1][2], 0);
    EXPECT_EQ(routes.list[2][0], 0);
    EXPECT_EQ(routes.entry[0][1].name[0], 0);
    // The ninth entry of group 4 is stored, the list keeps the first eight.
    EXPECT_STREQ(routes.entry[4][29].name, "N9");
    for (int k = 0; k < kRouteListed; ++k) EXPECT_EQ(routes.list[4][k], 21 + k);
    EXPECT_STREQ(std::string((*sids)[0].name, 5).c_str(), "ALPHA");
    EXPECT_EQ((*sids)[0].a[2], 3);
    EXPECT_EQ((*sids)[0].b[3], 8);
    // Only one SID was written, so entry 1 stays empty.
    EXPECT_EQ((*sids)[1].name[0], 0);
}

TEST(RouteFile, RunsWithoutAnEndAndOverlongSidBlocks) {
    RouteTable routes;
    std::unique_ptr<SidTable> sids(new SidTable);
    // No -1 record: the run ends at the bytes read, half a record is dropped, no SID table.
    std::vector<uint8_t> b;
    Route(b, 3, 2, 7, "TWO");
    Route(b, 3, 4, 8, "FOUR");
    // Cuts 10 bytes off the second record. Only the first record is whole, so group 3's list holds
    // index 2 alone.
    b.resize(b.size() - 10);
    // Fills the table with 0x41 so the check below shows the reader empties it when the run has no
    // end record.
    std::memset(sids.get(), 0x41, sizeof(SidTable));
    ReadRouteFile(b.data(), b.size(), &routes, sids.get());
    EXPECT_EQ(routes.list[3][0], 2);
    EXPECT_EQ(routes.list[3][1], 0);
    EXPECT_EQ((*sids)[0].name[0], 0);

    // A SID block of 5000 bytes: only 4096 are taken (256 entries, all named).
    b.clear();
    Route(b, -1, 0, 0, "");
    for (int i = 0; i < 312; ++i)
        Sid(b, ("S" + std::to_string(i)).c_str(), {1, 0, 0, 0}, {2, 0, 0, 0});
    b.resize(b.size() + 8, 0x5a);
    ASSERT_EQ(b.size() - 44, 5000u);
    ReadRouteFile(b.data(), b.size(), &routes, sids.get());
    EXPECT_STREQ(std::string((*sids)[255].name, 4).c_str(), "S255");
    int a = 0, g = 0;
    // Found with the starting values 0, 0, so the call returns 0 and sets a and g from
    // configuration 0's bytes, 1 and 2.
    EXPECT_EQ(FindSidIn(*sids, 0, "S255", &a, &g), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(g, 2);
    a = g = 9;
    // An unknown name resets both outputs to 0.
    EXPECT_EQ(FindSidIn(*sids, 0, "S256", &a, &g), 0);  // beyond entry 255: unknown
    EXPECT_EQ(a, 0);
    EXPECT_EQ(g, 0);

    // The file's -1 word with nothing after it.
    b.clear();
    // A lone -1 word with no full end record still closes the run. The route is listed, and the
    // SID table is emptied.
    Route(b, 5, 1, 1, "ONE");
    Put32(b, -1);
    ReadRouteFile(b.data(), b.size(), &routes, sids.get());
    EXPECT_EQ(routes.list[5][0], 1);
    EXPECT_EQ((*sids)[0].name[0], 0);
}

// FindSidIn returns 1 only when *a and *b already hold the values it finds. Trace: configuration 1
// for ALPHA reads a[1] = 2 and b[1] = 4; the first call starts from 0, 0 and returns 0, and the
// second starts from 2, 4 and returns 1.
TEST(RouteFile, FindSidByRunwayConfiguration) {
    std::unique_ptr<SidTable> sids(new SidTable{});
    auto set = [&](int i, const char* name, std::array<uint8_t, 4> a, std::array<uint8_t, 4> b) {
        std::memcpy((*sids)[size_t(i)].name, name, strnlen(name, 8));
        std::memcpy((*sids)[size_t(i)].a, a.data(), 4);
        std::memcpy((*sids)[size_t(i)].b, b.data(), 4);
    };
    set(0, "ALPHA", {1, 2, 0, 4}, {3, 4, 0, 6});
    set(1, "BRAVOLNG", {5, 0, 0, 0}, {6, 0, 0, 0});  // 8 characters, no NUL
    set(2, "ALPHA", {9, 9, 9, 9}, {9, 9, 9, 9});     // a later entry of the name is never used
    struct Case {
        int config;
        const char* name;
        int a0, b0;  // *a, *b before the call
        int result, a, b;
    };
    const Case cases[] = {
        {1, "ALPHA", 0, 0, 0, 2, 4},
        {1, "alpha", 2, 4, 1, 2, 4},  // the second call finds what it holds; case ignored
        {2, "ALPHA", 0, 0, 0, 1, 3},  // bytes 0, 0 read configuration 0
        {7, "ALPHA", 0, 0, 0, 1, 3},  // outside 0-3: configuration 0
        {-1, "ALPHA", 1, 3, 1, 1, 3},
        {3, "BRAVOLNG", 0, 0, 0, 5, 6},   // name field without a NUL
        {0, "BRAVOLNGX", 7, 7, 0, 0, 0},  // longer than the field: unknown
        {0, "CHARLIE", 7, 7, 0, 0, 0},    // unknown
        {0, "", 7, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int a = c.a0, b = c.b0;
        // Name and configuration go into the failure message, since several cases share a name.
        EXPECT_EQ(FindSidIn(*sids, c.config, c.name, &a, &b), c.result) << c.name << c.config;
        EXPECT_EQ(a, c.a) << c.name << " config " << c.config;
        EXPECT_EQ(b, c.b) << c.name << " config " << c.config;
    }
}

// Exchange entries are 24 bytes: code, next and four message words. A read keeps the whole entries
// among the bytes given, up to 128. So 100 bytes give 4 entries (96 bytes), 23 bytes give 0, and
// both 3072 and 3360 bytes give 128.
TEST(ExchangeFile, CountsWholeEntriesUpToTheTable) {
    std::vector<ExchangeTableEntry> in;
    for (int i = 0; i < 140; ++i)
        in.push_back({0x10000 * i, 0x12010 + i, {i, i + 1, -1, 0x7fffffff}});
    std::vector<uint8_t> b(140 * 24);
    ASSERT_EQ(WriteExchangeFile(in.data(), 140, b.data(), b.size()), 140 * 24u);
    // Entry 3 starts at byte 72, with next at +4 and msg[2] (-1) at +16.
    EXPECT_EQ(I32(b, 24 * 3 + 4), 0x12013);
    EXPECT_EQ(I32(b, 24 * 3 + 16), -1);
    struct Case {
        size_t bytes;
        int count;
    };
    for (const Case& c : {Case{100, 4}, Case{24, 1}, Case{23, 0}, Case{0, 0}, Case{3072, 128},
                          Case{140 * 24, 128}}) {
        ExchangeTable t;
        ReadExchangeFile(b.data(), c.bytes, &t);
        EXPECT_EQ(t.count, c.count) << c.bytes;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(t.entry[i].code, in[size_t(i)].code);
            EXPECT_EQ(t.entry[i].next, in[size_t(i)].next);
            EXPECT_EQ(t.entry[i].msg[1], i + 1);
            EXPECT_EQ(t.entry[i].msg[3], 0x7fffffff);
        }
        // The slot after the last read entry stays zeroed.
        if (c.count < kExchangeEntries) {
            EXPECT_EQ(t.entry[c.count].code, 0) << c.bytes;
        }
    }
    // 140 entries need 3360 bytes, so with 100 bytes of room nothing is written and 0 is returned.
    EXPECT_EQ(WriteExchangeFile(in.data(), 140, b.data(), 100), 0u);  // does not fit
}

// Points are 8-byte x, z pairs. 130 points make 1040 bytes, but a read takes at most 1024 bytes,
// which is 128 points.
TEST(PointFile, PairsAsTheyStandUpTo1024Bytes) {
    std::vector<TablePoint> in;
    for (int i = 0; i < 130; ++i) in.push_back({i * 10 - 600, 500 - i * 7});
    std::vector<uint8_t> b(130 * 8);
    ASSERT_EQ(WritePointFile(in.data(), 130, b.data(), b.size()), 1040u);
    PointTable t;
    ReadPointFile(b.data(), b.size(), &t);
    EXPECT_EQ(t.count, 128);
    EXPECT_EQ(t.point[127].x, 127 * 10 - 600);
    EXPECT_EQ(t.point[127].z, 500 - 127 * 7);
    // 20 bytes give two whole points, and the trailing 4 bytes are point 2's x: 2 × 10 - 600 =
    // -580. That x is stored while z stays 0 and the count stays 2.
    ReadPointFile(b.data(), 20, &t);  // two points and a lone x
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(t.point[2].x, -580);
    EXPECT_EQ(t.point[2].z, 0);
}

// What a file of each table promises, as the loader tests it: the route file its run up to a
// whole end record and whole SID entries after it (unless it fills the bytes the game reads),
// the exchange and point files whole entries, one at least.
TEST(AirportTables, CutFilesAreToldFromWholeOnes) {
    std::vector<uint8_t> si2;
    Route(si2, 1, 1, 10, "ONE");
    Route(si2, 1, 2, 20, "TWO");
    // `run` is two 44-byte records, 88 bytes. `ended` adds the end record for 132, and the two
    // SIDs bring the file to 164.
    const size_t run = si2.size();
    Route(si2, -1, 0, 0, "");
    const size_t ended = si2.size();
    Sid(si2, "ALPHA", {1, 0, 0, 0}, {2, 0, 0, 0});
    Sid(si2, "BRAVO", {1, 0, 0, 0}, {2, 0, 0, 0});
    std::vector<uint8_t> exchange(5 * kExchangeEntrySize, 7), points(6 * 8, 9);
    struct Case {
        const char* what;
        // The check takes the file's bytes, the bytes actually got and the bytes the game asked to
        // read.
        bool (*whole)(const uint8_t*, size_t, size_t);
        const std::vector<uint8_t>& file;
        size_t got, asked;
        bool expected;
    };
    // Two cases do not follow from whole units alone. ended + 20 falls inside the second SID entry
    // (bytes 148-163), so it fails. A run with no end record passes only when the bytes got equal
    // the bytes asked.
    const Case cases[] = {
        {"route file whole", RouteFileIsWhole, si2, si2.size(), kRouteFileMax, true},
        {"route file without SIDs", RouteFileIsWhole, si2, ended, kRouteFileMax, true},
        {"route file inside a SID entry", RouteFileIsWhole, si2, ended + 20, kRouteFileMax, false},
        {"route file inside its end record", RouteFileIsWhole, si2, ended - 4, kRouteFileMax,
         false},
        {"route file at its end word", RouteFileIsWhole, si2, run + 4, kRouteFileMax, false},
        {"route file without its end record", RouteFileIsWhole, si2, run, kRouteFileMax, false},
        {"route file inside a record", RouteFileIsWhole, si2, run / 2, kRouteFileMax, false},
        {"route file empty", RouteFileIsWhole, si2, 0, kRouteFileMax, false},
        {"route file filling the bytes read", RouteFileIsWhole, si2, run, run, true},
        {"exchange file whole", ExchangeFileIsWhole, exchange, exchange.size(), 3072, true},
        {"exchange file of one entry", ExchangeFileIsWhole, exchange, 24, 3072, true},
        {"exchange file inside an entry", ExchangeFileIsWhole, exchange, 100, 3072, false},
        {"exchange file empty", ExchangeFileIsWhole, exchange, 0, 3072, false},
        {"point file whole", PointFileIsWhole, points, points.size(), 1024, true},
        {"point file ending on a lone x", PointFileIsWhole, points, 20, 1024, false},
        {"point file empty", PointFileIsWhole, points, 0, 1024, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.whole(c.file.data(), c.got, c.asked), c.expected) << c.what;
}

// PreviewWord puts its first argument in the high 16 bits and its second in the low 16, so (1, 3)
// gives 0x00010003. The writer always returns 192 bytes, 48 words: the given words, the end word,
// then zeros, which overwrite the 0xcc fill down to byte 188.
TEST(RoutePreview, FortyEightWordsEndedByTheEndWord) {
    const uint32_t words[] = {PreviewWord(1, 3), PreviewWord(1, 4), PreviewWord(2, 0xffff)};
    std::vector<uint8_t> b(kPreviewSize, 0xcc);
    ASSERT_EQ(WriteRoutePreview(words, 3, b.data()), 192u);
    EXPECT_EQ(static_cast<uint32_t>(I32(b, 0)), 0x00010003u);
    EXPECT_EQ(static_cast<uint32_t>(I32(b, 8)), 0x0002ffffu);
    EXPECT_EQ(static_cast<uint32_t>(I32(b, 12)), kPreviewEnd);
    EXPECT_EQ(I32(b, 188), 0);
    std::vector<uint32_t> many(48, 1);
    // 48 words leave no room for the end word, so nothing is written; 47 fit with the end word in
    // the last slot.
    EXPECT_EQ(WriteRoutePreview(many.data(), 48, b.data()), 0u);  // no room for the end word
    EXPECT_EQ(WriteRoutePreview(many.data(), 47, b.data()), 192u);
}

}  // namespace
