// The file box answered Retry and then Cancel (WYN_MSGBOX_ANSWERS=4,2): the read of a missing
// or cut file is tried again, then given up.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {
class FileBox : public GameFolder {};
}  // namespace

TEST_F(FileBox, RetryTriesAgainAndCancelGivesUp) {
    Write("port/other.sd3", "x");
    char buffer[8];
    int read = -1;
    const int boxes = WynPlat_MessageBoxCount();
    EXPECT_EQ(ReadWholeFile(nullptr, "port\\none.sd3", buffer, sizeof buffer, &read), 0);
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes + 2) << "Retry showed the box again";
    EXPECT_EQ(read, 0);
    EXPECT_NE(LastBoxText().find(U8(u8"が見つかりません")), std::string::npos);
}

// A file its reader's test finds cut short gets the box of a missing one naming it; Retry reads
// it again, Cancel gives up with nothing read. A file the test takes as whole reads as ever.
TEST_F(FileBox, ACutFileGetsTheBoxOfAMissingOne) {
    Write("port/cut.dat", "abc");
    Write("port/whole.dat", "abcdefgh");
    char buffer[8];
    int read = -1;
    const int boxes = WynPlat_MessageBoxCount();
    EXPECT_EQ(
        ReadWholeFile(nullptr, "port\\whole.dat", buffer, sizeof buffer, &read, FixedSizeIsWhole),
        1);
    EXPECT_EQ(read, 8);
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes);
    EXPECT_EQ(
        ReadWholeFile(nullptr, "port\\cut.dat", buffer, sizeof buffer, &read, FixedSizeIsWhole), 0);
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes + 2) << "Retry read it again";
    EXPECT_EQ(read, 0);
    EXPECT_NE(LastBoxText().find("port\\cut.dat"), std::string::npos) << LastBoxText();
    EXPECT_NE(LastBoxText().find(U8(u8"が見つかりません")), std::string::npos) << LastBoxText();
}
