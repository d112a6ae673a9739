// The script maker as a program: its errors by file and line, a source with errors writing
// nothing, the listing of a built script, and the sample scripts naming only scripts the build
// makes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../../common/case_folder.h"
#include "../../common/program_output.h"
#include "simulation/script_ops.h"
#include "world/airportfiles.h"
#include "wynplat.h"

namespace fs = std::filesystem;

namespace {

using programrun::ReadText;

// Returns the folder of the running test program; the scemake program and the built port data
// under port/rjtt are both looked up beneath it.
fs::path Bin() { return WynPlat_ProgramDir(); }

// Each test gets a fresh case folder from MakeCaseFolder, which holds its sources, its outputs and
// the two files the program's streams are sent to.
class Scemake : public ::testing::Test {
  protected:
    Scemake() { dir_ = MakeCaseFolder("scemake"); }
    // Runs scemake with `args`; its exit code, standard error in err_.
    int Run(const std::string& args) {
        // Standard output goes to out.txt, which ListsABuiltScript reads as the listing, and
        // standard error goes to err.txt, which is read back into err_ after every run.
        const std::string cmd = (Bin() / "scemake").string() + " " + args + " >" +
                                (dir_ / "out.txt").string() + " 2>" + (dir_ / "err.txt").string();
        const int status = std::system(cmd.c_str());
        err_ = ReadText(dir_ / "err.txt");
        // std::system gives a wait status rather than the exit code, so WEXITSTATUS extracts the
        // code; a program that did not end by exiting gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path Source(const std::string& name, const std::string& text) {
        // Binary mode writes the text's newlines byte for byte, and the temporary stream is
        // flushed and closed at the end of the statement, before the path is handed back.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    fs::path dir_;
    std::string err_;
};

TEST_F(Scemake, ErrorsNameTheFileAndLineAndWriteNothing) {
    std::string big;
    // A taxi record is four words (the opcode and three operands), so these lines fill
    // kScriptMaxBytes exactly and the record on the next line is the first to pass the limit; the
    // expected message spells out 16384, which holds only while kScriptMaxBytes has that value.
    for (int k = 0; k < kScriptMaxBytes / 16; ++k) big += "taxi 1 2 3\n";
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"unknown opcode", "taxi 1 2 3\ntaxy 1 2 3\n", ":2: unknown opcode \"taxy\""},
        {"too few operands", "# x\n\nland 1 2\n", ":3: too few operands: land (25) takes 3"},
        {"overlong name", "portword \"ABCDEFGHIJKLMNOP\"\n",
         ":1: text \"ABCDEFGHIJKLMNOP\" is 16 bytes; its field holds 15"},
        {"undefined label", "top:\n  goto @bottom\n", ":2: undefined label \"bottom\""},
        {"over the buffer", big + "formation 1\n",
         ":" + std::to_string(kScriptMaxBytes / 16 + 1) + ": the script passes 16384 bytes"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path src = Source("bad" + std::to_string(n) + ".scs", c.text);
        const fs::path out = dir_ / ("bad" + std::to_string(n++) + ".sce");
        // Exit code 1 means the source had errors.
        EXPECT_EQ(Run(src.string() + " " + out.string()), 1) << c.what;
        // The whole of standard error must be the single line "<source path>:<line>: <message>".
        EXPECT_EQ(err_, src.string() + c.error + "\n") << c.what;
        // A source with errors leaves no output file behind.
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
    // Into a folder: each good source is made, a bad one is not, and the exit says so.
    const fs::path good = Source("good.scs", "formation 1\n");
    const fs::path bad = Source("bad.scs", "formation\n");
    // With -o, every source is built into that folder under its own name with .sce; one bad source
    // makes the exit 1 even though the good one is still written.
    EXPECT_EQ(Run("-o " + (dir_ / "mov").string() + " " + good.string() + " " + bad.string()), 1);
    // Eight bytes are the opcode word and the one operand word, with no end mark appended.
    EXPECT_EQ(fs::file_size(dir_ / "mov" / "good.sce"), 8u);
    EXPECT_FALSE(fs::exists(dir_ / "mov" / "bad.sce"));
    EXPECT_EQ(err_, bad.string() + ":1: too few operands: formation (92) takes 1\n");
    // With no arguments the exit code is 2, not the 1 used for source errors.
    EXPECT_EQ(Run(""), 2);
}

TEST_F(Scemake, ListsABuiltScript) {
    const fs::path arrival = Bin() / "port" / "rjtt" / "mov" / "arr34l.sce";
    // The -d option lists a built script as source text on standard output.
    ASSERT_EQ(Run("-d " + arrival.string()), 0);
    const std::string listing = ReadText(dir_ / "out.txt");
    // rfind with a start of 0 can only match at offset 0, so this checks that the listing begins
    // with these lines.
    EXPECT_EQ(listing.rfind("# arr34l.sce\n    set 0xe000000 1\n    status 0 0x10000\n"
                            "    flyto 4649 -11635 \"FINAL\"\n",
                            0),
              0u)
        << listing;
    EXPECT_NE(listing.find("\n    loadspot\n"), std::string::npos) << listing;
    // An input file that does not exist also gives exit code 1.
    EXPECT_EQ(Run("-d " + (dir_ / "none.sce").string()), 1);
}

// Every name a sample script can load is a script the build makes: the names of the loading
// records, the spot offers' lines, the candidates, and each route of the airport after the
// climb-out prefix.
TEST_F(Scemake, SampleScriptsLoadOnlyScriptsTheBuildMakes) {
    const fs::path mov = Bin() / "port" / "rjtt" / "mov";
    RouteTable routes{};
    std::vector<SidEntry> sids(kSidEntries);
    const std::string si2 = ReadText(Bin() / "port" / "rjtt" / "etc" / "rjtt.si2");
    // The SID entries are read into a vector of kSidEntries elements, whose storage stands in for
    // the SidTable.
    ReadRouteFile(reinterpret_cast<const uint8_t*>(si2.data()), si2.size(), &routes,
                  reinterpret_cast<SidTable*>(sids.data()));
    std::set<std::string> route;
    // Every non-empty route name is collected, because opcode 550 names one script for each route:
    // its own text followed by the route name.
    for (const auto& group : routes.entry)
        for (const RouteEntry& e : group)
            if (e.name[0]) route.insert(e.name);
    ASSERT_FALSE(route.empty());
    int scripts = 0;
    for (const auto& entry : fs::directory_iterator(mov)) {
        const std::string bytes = ReadText(entry.path());
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        std::vector<std::string> names;
        ScriptOp op;
        // Records are walked in order, each one op.size bytes after the last, until DecodeScriptOp
        // fails at the end of the file or on bytes it cannot decode.
        for (size_t pos = 0; DecodeScriptOp(b, bytes.size(), pos, &op); pos += op.size) {
            switch (op.opcode) {
                case 500:
                case 91:
                case 520:
                case 570:
                case 572:
                case 130:
                case 121:
                case 800:
                    names.push_back(op.text[0]);
                    break;
                case 122:
                    // This opcode carries three script names in its first three texts.
                    for (int k = 0; k < 3; ++k) names.push_back(op.text[k]);
                    break;
                case 140:
                    // The names sit at the even texts 0, 2 and 4; the odd texts in between are not
                    // script names.
                    for (int k = 0; k < 3; ++k) names.push_back(op.text[2 * k]);
                    break;
                case 830:
                    // Only the fourth text of opcode 830 is a script name.
                    names.push_back(op.text[3]);
                    break;
                case 550:
                    for (const std::string& r : route) names.push_back(op.text[0] + r);
                    break;
                default:
                    break;
            }
        }
        for (const std::string& name : names) {
            // An empty text names no script and is skipped.
            if (name.empty()) continue;
            EXPECT_TRUE(fs::exists(mov / (name + ".sce")))
                << entry.path().filename() << " loads " << name;
        }
        ++scripts;
    }
    // The mov folder must hold at least twelve built scripts, so an empty or partly built folder
    // fails here.
    EXPECT_GE(scripts, 12);
}

}  // namespace
