// The tree walk and the listing: order, progress, the filter, the match line
// columns, the names-only form and the totals.
#include <gtest/gtest.h>

#include "machine.h"

using namespace testing_machine;

namespace {

// Runs whole command tails against a scripted machine and checks what they print and which
// platform calls they make. A test sets up drives, directories and files through scripted::, hands
// a tail to runTail, then reads back the standard output, the screen transcript or the recorded
// calls. The scripted machine is state the tests share, so fresh() has to come before the first
// entry is added, and again for each row of a table. matchLines() and summary() split the printed
// report, so the checks built on them depend on its layout.
const uint32_t kWhen = scripted::dosTime(1994, 3, 28, 9, 45);

// Relies on the layout header, empty line, matches, empty line, summary. A report without an empty
// line gives no matches rather than an error.
std::vector<std::string> matchLines() {
    auto lines = reportLines(scripted::stdoutText());
    // Between the header block (ends with its empty line) and the summary's.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < lines.size() && !lines[i].empty())
        ++i;
    // Steps over the empty line and leaves out the last two lines. With six lines (header, empty,
    // two matches, empty, summary) it takes indexes 2 and 3, since 4 + 2 is no longer below 6.
    // Adding on the left avoids size() - 2, which would wrap for a very short report.
    for (++i; i + 2 < lines.size(); ++i)
        out.push_back(lines[i]);
    return out;
}

// Takes the last line of the report. Empty output gives an empty string, so the comparison in the
// test fails instead of back() being called on an empty vector.
std::string summary() {
    auto lines = reportLines(scripted::stdoutText());
    return lines.empty() ? "" : lines.back();
}

// The root's file is added first but expected last, so the order can't simply be that of creation.
// The hidden system directory B is entered like the others. The sizes 1, 2, 3 and 4 add up to the
// 10 bytes of the summary, which shows that each file was counted once.
TEST(TreeWalk, SubdirectoriesFirstDepthFirst) {
    fresh();
    scripted::addDrive('D');
    scripted::addFile("D:\\X.TXT", 1, kAttrArchive, kWhen);
    scripted::addDir("D:\\A", kAttrDirectory, kWhen);
    scripted::addDir("D:\\A\\A1", kAttrDirectory, kWhen);
    scripted::addFile("D:\\A\\X.TXT", 2, kAttrArchive, kWhen);
    scripted::addFile("D:\\A\\A1\\X.TXT", 3, kAttrArchive, kWhen);
    scripted::addDir("D:\\B", kAttrDirectory | kAttrHidden | kAttrSystem, kWhen);
    scripted::addFile("D:\\B\\X.TXT", 4, kAttrArchive | kAttrHidden, kWhen);
    EXPECT_EQ(runTail("D:X.TXT /N"), 0);
    std::vector<std::string> expected = {"d:\\" + asShown("A\\A1\\X.TXT"), "d:\\" + asShown("A\\X.TXT"),
                                         "d:\\" + asShown("B\\X.TXT"), "d:\\" + asShown("X.TXT")};
    EXPECT_EQ(matchLines(), expected);
    EXPECT_EQ(summary(), "4 file(s) found occupying 10 byte(s)");
}

TEST(TreeWalk, ProgressLineShowsEachDirectoryAndIsOverwritten) {
    fresh();
    scripted::addDir("C:\\A");
    scripted::addDir("C:\\A\\B");
    // Nothing in the scripted tree matches, so a directory name left on the screen could only come
    // from a progress line.
    runTail("*.none");
    const std::string &t = scripted::transcript();
    // The transcript keeps what was written even after it is overwritten. The carriage return
    // behind each directory puts the next progress line on top of this one.
    for (const std::string &dir : {std::string("\\"), asShown("\\A\\"), asShown("\\A\\B\\")})
        EXPECT_NE(t.find(dir + "<eol>\r"), std::string::npos) << dir;
    // The driver clears what the last progress line left.
    auto lines = scripted::screenLines();
    for (const auto &line : lines)
        EXPECT_EQ(line.find(asShown("\\A\\B\\")), std::string::npos);
}

// A directory is searched once with *.* for its subdirectories and once with the pattern for its
// matches. The root's own pattern search comes last because A is finished first. Two directories
// make four searches, and .HID adds none.
TEST(TreeWalk, EveryDirectoryIsEnumeratedTwiceAndDotsAreNeverWalked) {
    fresh();
    scripted::addDir("C:\\A");
    scripted::addDir("C:\\.HID");
    runTail("*.c");
    std::vector<std::string> finds = scripted::callsStarting("findfirst");
    // The platform gets names as it returned them; only what is shown is converted.
    std::vector<std::string> expected = {"findfirst \\*.*", "findfirst \\A\\*.*", "findfirst \\A\\*.c",
                                         "findfirst \\*.c"};
    EXPECT_EQ(finds, expected);
}

// A tree walk tells the platform its root, its pattern and its match
// detail before its first search and its end after its last; a scan of one
// directory (a PATH item) tells nothing.
TEST(TreeWalk, ThePlatformIsToldWhereEachTreeWalkBeginsAndEnds) {
    // The expected calls are built with asSearched, so the rows compare against the pattern in the
    // form it has when it reaches the platform.
    const std::string c = asSearched("*.c"), tmp = asSearched("*.TMP"), com = asSearched("EDIT.COM");
    struct Row {
        std::string tail;
        std::vector<std::string> calls; // those of the walk and the finds, in order
    } rows[] = {
        {"*.c",
         {"walkbegins \\ " + c + " full", "findfirst \\*.*", "findfirst \\A\\*.*", "findfirst \\A\\" + c,
          "findfirst \\" + c, "walkends"}},
        {"*.TMP /DY",
         {"walkbegins \\ " + tmp + " for deletion", "findfirst \\*.*", "findfirst \\A\\*.*",
          "findfirst \\A\\" + tmp, "findfirst \\" + tmp, "walkends"}},
        {"D:\\SUB\\*.c",
         {"walkbegins D:\\SUB\\ " + c + " full", "findfirst D:\\SUB\\*.*", "findfirst D:\\SUB\\" + c,
          "walkends"}},
        {"*.c /A",
         {"walkbegins C:\\ " + c + " full", "findfirst C:\\*.*", "findfirst C:\\A\\*.*",
          "findfirst C:\\A\\" + c, "findfirst C:\\" + c, "walkends", "walkbegins D:\\ " + c + " full",
          "findfirst D:\\*.*", "findfirst D:\\SUB\\*.*", "findfirst D:\\SUB\\" + c, "findfirst D:\\" + c,
          "walkends"}},
        {"EDIT.COM /P", {"findfirst C:\\A\\" + com, "findfirst C:\\" + com}},
    };
    // The rows cover a walk from the root, one for deletion, one that starts in a typed directory,
    // one over two drives and a PATH search. With /A each drive has its own begin and end, and C:
    // is finished before D: begins.
    for (const Row &row : rows) {
        fresh();
        scripted::addDir("C:\\A");
        scripted::addDrive('D');
        scripted::addDir("D:\\SUB");
        // Only the /P row uses this. Its two searches follow the order of the items, C:\A before
        // the root, with no walk calls around them.
        scripted::setEnv("PATH", "C:\\A;C:\\");
        EXPECT_EQ(runTail(row.tail), 0) << row.tail;
        std::vector<std::string> calls;
        // Comparing rfind at position 0 with 0 is a test for a prefix. "walk" takes in both
        // walkbegins and walkends; other recorded calls are left out so that they can't disturb
        // the comparison.
        for (const std::string &call : scripted::calls())
            if (call.rfind("walk", 0) == 0 || call.rfind("findfirst", 0) == 0)
                calls.push_back(call);
        EXPECT_EQ(calls, row.calls) << row.tail;
    }
}

// Outcome of the filter for each kind of entry under each option set.
TEST(MatchFilter, OutcomeTable) {
    // Read together, the rows say that directories need /F, that /Z keeps only entries with the
    // archive bit, and that /K drops directories even when /F asks for them. "/K /Z /F" therefore
    // leaves F1 alone: F2 lacks the bit, and D1 has it but is a directory.
    struct Row {
        const char *options;
        const char *listed; // which of F1 (archive) F2 (no archive) D1 (archive) D2 (none) are listed
    } rows[] = {
        {"", "F1 F2"},          {"/F", "F1 F2 D1 D2"}, {"/Z", "F1"},      {"/Z /F", "F1 D1"},
        {"/K", "F1 F2"},        {"/K /F", "F1 F2"},    {"/K /Z", "F1"},   {"/K /Z /F", "F1"},
    };
    for (const auto &row : rows) {
        fresh();
        scripted::addDrive('E');
        // The label fits the pattern F*, so it would turn up in the result if it were taken for a
        // file.
        scripted::setVolumeLabel('E', "F0");
        scripted::addFile("E:\\F1", 10, kAttrArchive, kWhen, "MZ..PKLITE");
        scripted::addFile("E:\\F2", 20, 0, kWhen, "MZ..LZ91");
        scripted::addDir("E:\\D1", kAttrDirectory | kAttrArchive, kWhen);
        scripted::addDir("E:\\D2", kAttrDirectory, kWhen);
        // /U keeps the names in upper case, which the search for "E:\" below needs. The two
        // patterns put the files ahead of the directories in the listing.
        runTail(std::string("E:\\F* E:\\D* /N /U ") + row.options);
        std::string listed;
        for (const auto &line : matchLines()) {
            // With /N a line is only the path and name, so cutting three characters behind the
            // drive turns "E:\F1" into "F1". A backslash still left in the rest marks an entry
            // inside D1 or D2.
            size_t at = line.find("E:\\");
            ASSERT_NE(at, std::string::npos) << line;
            std::string name = line.substr(at + 3);
            if (name.find('\\') != std::string::npos)
                continue; // the dots of D1 and D2 under /F
            listed += (listed.empty() ? "" : " ") + name;
        }
        EXPECT_EQ(listed, row.listed) << row.options;
    }
}

// The dots of SUB come before SUB itself, because a subdirectory is walked before the matches of
// its parent are listed. The root contributes no dots.
TEST(MatchFilter, DotsAreListedUnderIncludeDirsButNeverInARoot) {
    fresh();
    scripted::addDir("C:\\SUB");
    runTail("*.* /F /N");
    std::vector<std::string> expected = {asShown("\\SUB\\."), asShown("\\SUB\\.."), asShown("\\SUB")};
    EXPECT_EQ(matchLines(), expected);
}

// The label is the only entry added, and *.* with /F is the widest request, so an empty list shows
// that the label was held back.
TEST(MatchFilter, VolumeLabelNeverListed) {
    fresh();
    scripted::setVolumeLabel('C', "DISK1");
    runTail("*.* /F /N");
    EXPECT_TRUE(matchLines().empty());
}

// One entry to create, the tail that should find it, and the exact text expected. The attributes
// decide whether the entry is a directory, in which case the size is not used.
struct LineCase {
    const char *tail;
    const char *path;
    FileSize size;
    uint8_t attr;
    uint32_t time;
    const char *line;
    const char *total; // the summary's bytes
};

TEST(MatchLine, ColumnsToTheByte) {
    DOS_LIMITS_ONLY();
    // The name is right-aligned in 12 columns, then come a space, the size in 8 columns, a space
    // and one position each for r, h, s and a. 1234 gets four blanks in front, while 123456789 has
    // nine digits and pushes the rest one column right. Hours are not padded with a zero, but
    // minutes are: 9:05.
    const LineCase cases[] = {
        {"C:\\DOCS\\REPORT.TXT /U", "C:\\DOCS\\REPORT.TXT", 1234, kAttrReadOnly | kAttrArchive,
         scripted::dosTime(1993, 12, 5, 14, 7), "  REPORT.TXT     1234 R  A 12/05/1993    14:07  C:\\DOCS\\", "1,234"},
        {"c:\\tools\\new\\setup.exe", "C:\\TOOLS\\NEW\\SETUP.EXE", 104857, kAttrHidden | kAttrArchive,
         scripted::dosTime(1994, 3, 28, 9, 45), "   setup.exe   104857  h a 03/28/1994     9:45  c:\\tools\\new\\", "104,857"},
        {"C:\\UTILS /U /F", "C:\\UTILS", 0, kAttrDirectory, scripted::dosTime(1994, 1, 2, 9, 5),
         "       UTILS    <DIR>      01/02/1994     9:05  C:\\", "0"},
        {"d:\\big.dat", "D:\\BIG.DAT", 123456789, kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive,
         scripted::dosTime(2001, 10, 31, 0, 0), "     big.dat 123456789 rhsa 10/31/2001     0:00  d:\\", "123,456,789"},
        // Beyond 2 GiB (FAT32 holds up to 4 GiB - 1): unsigned, the column widened.
        {"c:\\huge.dat", "C:\\HUGE.DAT", 2147483653u, kAttrArchive, scripted::dosTime(2001, 10, 31, 0, 0),
         "    huge.dat 2147483653    a 10/31/2001     0:00  c:\\", "2,147,483,653"},
        {"c:\\top.dat", "C:\\TOP.DAT", 4294967295u, kAttrArchive, scripted::dosTime(2001, 10, 31, 0, 0),
         "     top.dat 4294967295    a 10/31/2001     0:00  c:\\", "4,294,967,295"},
        {"C:\\ABCDEFGH.XYZ", "C:\\ABCDEFGH.XYZ", 0, 0, scripted::dosTime(2107, 1, 1, 10, 5),
         "abcdefgh.xyz        0      01/01/2107    10:05  c:\\", "0"},
        {"C:\\A.B /F", "C:\\A.B", 0, kAttrDirectory, scripted::dosTime(1980, 1, 1, 23, 59),
         "         a.b    <dir>      01/01/1980    23:59  c:\\", "0"},
        // PC character set: one column a byte, and only a to z change case.
        {"C:\\CAF\x90.TXT /U", "C:\\CAF\x90.TXT", 5, kAttrArchive, scripted::dosTime(1994, 3, 28, 9, 45),
         "    CAF\x90.TXT        5    A 03/28/1994     9:45  C:\\", "5"},
        {"C:\\caf\x82.txt", "C:\\CAF\x82.TXT", 5, kAttrArchive, scripted::dosTime(1994, 3, 28, 9, 45),
         "    caf\x82.txt        5    a 03/28/1994     9:45  c:\\", "5"},
    };
    for (const auto &c : cases) {
        fresh();
        scripted::addDrive('D');
        // Parents for the paths of some rows. The others can leave them in place, because their
        // tails name one exact path that these directories don't match.
        scripted::addDir("C:\\DOCS");
        scripted::addDir("C:\\TOOLS");
        scripted::addDir("C:\\TOOLS\\NEW");
        if (c.attr & kAttrDirectory)
            scripted::addDir(c.path, c.attr, c.time);
        else
            scripted::addFile(c.path, c.size, c.attr, c.time);
        runTail(c.tail);
        auto lines = matchLines();
        // Has to be an ASSERT: it ends the test before lines[0] is read from an empty vector.
        ASSERT_EQ(lines.size(), 1u) << c.tail;
        EXPECT_EQ(lines[0], c.line);
        // A directory's size counts nothing.
        EXPECT_EQ(summary(), std::string("1 file(s) found occupying ") + c.total + " byte(s)") << c.tail;
    }
}

TEST(TreeWalk, DirectoriesWhosePathDoesNotFitAreNotEntered) {
    DOS_LIMITS_ONLY();
    // Levels of 9 characters: the eighth ends at 73, the ninth would need 82.
    fresh();
    std::string dir = "C:";
    for (int i = 0; i < 9; ++i) {
        dir += "\\DIRECTRY";
        scripted::addDir(dir);
        scripted::addFile(dir + "\\F.TXT", 1);
    }
    EXPECT_EQ(runTail("F.TXT /N /U"), 0);
    // The leading backslash and eight levels of nine characters give the 73 that still fit.
    std::string deepest = "\\";
    for (int i = 0; i < 8; ++i)
        deepest += "DIRECTRY\\";
    auto lines = matchLines();
    // Each of the nine levels holds an F.TXT, so eight lines mean that only the ninth was left
    // out. The deepest match comes first.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], deepest + "F.TXT");
    // Searches the whole transcript, so even a progress line for the ninth level, overwritten
    // later, would be noticed.
    EXPECT_EQ(scripted::transcript().find(deepest + "DIRECTRY"), std::string::npos);
}

TEST(TreeWalk, APathCutBehindADirectoryNameDoesNotWalkItAgain) {
    // "\\", seven levels of 10 characters and one of 5 make 76: "*.*" still
    // fits behind it, but SUB and its backslash do not. The cut path named SUB
    // itself, whose search found SUB again, without end.
    fresh();
    std::string dir = "C:";
    for (int i = 0; i < 7; ++i) {
        dir += "\\DIRECTORY";
        scripted::addDir(dir);
    }
    scripted::addFile(dir + "\\F.TXT", 1);
    dir += "\\DIRE";
    scripted::addDir(dir);
    scripted::addDir(dir + "\\SUB");
    EXPECT_EQ(runTail("F.TXT /N"), 0);
    EXPECT_EQ(matchLines().size(), 1u);
    // At two searches a directory, the root, the seven levels, DIRE and SUB come to 20 at the
    // most. The bound of 40 leaves room for that but not for a walk that keeps finding SUB again.
    EXPECT_LT(scripted::callsStarting("findfirst").size(), 40u);
}

// EDITOR counts as a found file but adds no bytes, so the total stays at 1,000. The bytes are
// summed although /N leaves the size out of the lines.
TEST(NamesOnly, PathAndNameAndTheBytesOfEveryMatch) {
    fresh();
    scripted::addDir("C:\\TOOLS");
    scripted::addFile("C:\\TOOLS\\EDIT.COM", 1000, kAttrArchive, kWhen);
    scripted::addDir("C:\\TOOLS\\EDITOR", kAttrDirectory, kWhen);
    runTail("EDIT* /N /F");
    std::vector<std::string> expected = {asShown("\\TOOLS\\EDIT.COM"), asShown("\\TOOLS\\EDITOR")};
    EXPECT_EQ(matchLines(), expected);
    EXPECT_EQ(summary(), "2 file(s) found occupying 1,000 byte(s)");
}

// The directory D.DAT makes the count 4 without adding to 1,000,000 + 234,567 + 0.
TEST(Summary, CountsAndBytesWithSeparators) {
    fresh();
    scripted::addFile("C:\\A.DAT", 1000000);
    scripted::addFile("C:\\B.DAT", 234567);
    scripted::addFile("C:\\C.DAT", 0);
    scripted::addDir("C:\\D.DAT");
    runTail("*.DAT /F");
    EXPECT_EQ(summary(), "4 file(s) found occupying 1,234,567 byte(s)");
    auto lines = reportLines(scripted::stdoutText());
    ASSERT_GE(lines.size(), 2u);
    // matchLines() counts on this empty line when it leaves out the last two.
    EXPECT_EQ(lines[lines.size() - 2], "");
}

TEST(Summary, BytesBeyond2GiBAddUnsignedAndStopAtTheTop) {
    DOS_LIMITS_ONLY();
    struct TotalCase {
        std::vector<FileSize> sizes;
        const char *total;
    };
    // The first sum lies above 2^31 but below 2^32, so it must not turn negative. The other two
    // pass 2^32 - 1 and must stay there: wrapped, they would read 0 and 1,705,032,709. The 5 in
    // the last row checks that the total holds once it is at the top.
    const TotalCase cases[] = {
        {{2147483653u, 2000000000u}, "4,147,483,653"},
        {{4294967295u, 1}, "4,294,967,295"},
        {{3000000000u, 3000000000u, 5}, "4,294,967,295"},
    };
    for (const auto &c : cases) {
        fresh();
        std::string name = "A";
        for (FileSize size : c.sizes) {
            scripted::addFile("C:\\" + name + ".DAT", size);
            // Gives A.DAT, B.DAT and C.DAT, so each size has a file of its own.
            name[0]++;
        }
        runTail("*.DAT /N");
        EXPECT_EQ(summary(), std::to_string(c.sizes.size()) + " file(s) found occupying " + c.total + " byte(s)");
    }
}

TEST(TreeWalk, ATypedDirectoryCutTo67IsWalkedWhole) {
    DOS_LIMITS_ONLY();
    // C:\ONE and 31 levels of \A make 68 characters: DOS keeps 67, the
    // directory of 30 levels with its backslash, and searches it as typed.
    auto chain = [] {
        // Resetting here gives both runs the same tree and starts the second with an empty report.
        fresh();
        std::string dir = "C:\\ONE";
        scripted::addDir(dir);
        for (int i = 1; i <= 32; ++i) {
            dir += "\\A";
            scripted::addDir(dir);
            // Only levels 30, 31 and 32 get a file, each as large as its level number, so the
            // total tells which were found: 30 + 31 + 32 = 93.
            if (i >= 30)
                scripted::addFile(dir + "\\F.TXT", static_cast<FileSize>(i));
        }
        return dir;
    };
    std::string dir = chain();
    std::string cut = dir.substr(0, 67);
    ASSERT_EQ(cut.back(), '\\');
    // "C:\ONE" is 6 characters and each level 2, so this takes 68 characters, the path of 31
    // levels without a closing backslash.
    runTail(dir.substr(0, 6 + 2 * 31) + "\\F.TXT /N");
    auto typedLong = matchLines();
    // Must be read before chain() resets the machine for the second run.
    auto headerLong = reportLines(scripted::stdoutText())[0];
    chain();
    runTail(cut + "F.TXT /N");
    // Without /U the matches are listed in lower case, while the header shows the directory as it
    // was typed.
    std::string lower = cut;
    for (auto &ch : lower)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    // Levels 31 and 32 lie below the cut directory: found as when typed cut.
    std::vector<std::string> expected = {lower + "a\\a\\f.txt", lower + "a\\f.txt", lower + "f.txt"};
    EXPECT_EQ(matchLines(), expected);
    EXPECT_EQ(typedLong, expected);
    EXPECT_EQ(headerLong, "Searching for f.txt in " + cut);
    // This is the summary of the second run, the one typed already cut.
    EXPECT_EQ(summary(), "3 file(s) found occupying 93 byte(s)");
}

// The wording stays the same for one file and one byte.
TEST(Summary, OneFileOneByte) {
    fresh();
    scripted::addFile("C:\\A.DAT", 1);
    runTail("A.DAT");
    EXPECT_EQ(summary(), "1 file(s) found occupying 1 byte(s)");
}

} // namespace
