// Deletion: the deletion walkers, the questions, the confirmations and the
// totals of a deletion run.
#include <gtest/gtest.h>

#include "machine.h"

using namespace testing_machine;

namespace {

// Runs whole command lines on a scripted DOS machine and checks what a deletion run leaves behind:
// the files and their attributes, the report on standard output or in the log, the console
// transcript and the recorded DOS calls. The scripted machine is one shared state, so a case
// begins with fresh(), directly or through threeFiles(), then adds files, keys and failures, and
// only then calls runTail. Tests that loop over cases start again from fresh() each time, so that
// files and calls of one case cannot satisfy the checks of the next.
const uint32_t kWhen = scripted::dosTime(1993, 12, 5, 14, 7);

// The totals stand on the report's last line. A report without lines gives an empty string,
// because back() on an empty vector is undefined.
std::string summary(const std::string &report) {
    auto lines = reportLines(report);
    return lines.empty() ? "" : lines.back();
}

// The sizes 100, 20 and 3 add up to 123, and every subset has a different sum, so the total alone
// tells which files were counted. B is hidden and system to show that such files are matched and
// deleted too. It calls fresh() itself, so callers must script failures or screen changes after
// it.
void threeFiles() {
    fresh();
    scripted::addFile("C:\\A.TMP", 100, kAttrArchive, kWhen);
    scripted::addFile("C:\\B.TMP", 20, kAttrArchive | kAttrHidden | kAttrSystem, kWhen);
    scripted::addFile("C:\\C.TMP", 3, kAttrArchive, kWhen);
}

TEST(DeleteWalk, WithoutQuestionsEveryFileGoesAndTheWalkGoesOn) {
    threeFiles();
    EXPECT_EQ(runTail("*.TMP /DY /N"), 0);
    for (const char *f : {"C:\\A.TMP", "C:\\B.TMP", "C:\\C.TMP"})
        EXPECT_FALSE(scripted::exists(f)) << f;
    auto lines = reportLines(scripted::stdoutText());
    std::vector<std::string> expected = {"Searching for *.tmp in all subdirectories", "", asShown("\\A.TMP"),
                                         asShown("\\B.TMP"), asShown("\\C.TMP"), "",
                                         "3 file(s) deleted for 123 total byte(s)"};
    EXPECT_EQ(lines, expected);
    // Attributes cleared before each deletion.
    EXPECT_EQ(scripted::callsStarting("setattr"),
              std::vector<std::string>({"setattr \\A.TMP 0", "setattr \\B.TMP 0", "setattr \\C.TMP 0"}));
    // One confirmation line per deleted file.
    const std::string &shown = scripted::transcript();
    size_t confirmations = 0;
    for (size_t at = shown.find("----> File Deleted\n"); at != std::string::npos;
         at = shown.find("----> File Deleted\n", at + 1))
        ++confirmations;
    EXPECT_EQ(confirmations, 3u) << shown;
}

TEST(DeleteWalk, PollComesAfterFindNextInTheSubdirectoryPass) {
    for (bool deleting : {false, true}) {
        fresh();
        scripted::addDir("C:\\SUB");
        runTail(deleting ? "*.NON /DY" : "*.NON");
        auto c = scripted::calls();
        auto sub = std::find(c.begin(), c.end(), "findfirst \\SUB\\" + asSearched("*.NON"));
        ASSERT_NE(sub, c.end());
        // Back in the root's subdirectory pass after the walk of SUB.
        EXPECT_EQ(*(sub + 1), deleting ? "findnext" : "keywaiting");
        EXPECT_EQ(*(sub + 2), deleting ? "keywaiting" : "findnext");
    }
}

TEST(DeleteWalk, DirectoriesAreListedButNeverDeletedAndNoPagePause) {
    fresh();
    scripted::addDir("C:\\KEEP.TMP");
    for (int i = 0; i < 40; ++i)
        scripted::addFile("C:\\F" + std::to_string(i) + ".TMP", 1);
    scripted::setStdoutOnScreen(true);
    EXPECT_EQ(runTail("*.TMP /DY /F /B /N"), 0);
    EXPECT_TRUE(scripted::exists("C:\\KEEP.TMP"));
    EXPECT_EQ(scripted::transcript().find("Pause"), std::string::npos);
    EXPECT_EQ(scripted::callsStarting("delete").size(), 40u);
    EXPECT_NE(scripted::stdoutText().find(asShown("\\KEEP.TMP") + "\r\n"), std::string::npos);
    EXPECT_EQ(summary(scripted::stdoutText()), "40 file(s) deleted for 40 total byte(s)");
}

// Only y and Y delete. Enter, the blank and any other letter tried here count as no, and a no is a
// normal end with exit code 0.
TEST(DeleteQuestion, AnswersAtTheFirstQuestion) {
    struct Case {
        std::vector<uint8_t> keys;
        bool deleted;
    } cases[] = {
        {{'y'}, true}, {{'Y'}, true}, {{'N'}, false}, {{'n'}, false}, {{13}, false}, {{' '}, false}, {{'j'}, false},
    };
    for (const auto &c : cases) {
        fresh();
        scripted::addFile("C:\\A.TMP", 100, kAttrArchive, kWhen);
        scripted::answerKeys(c.keys);
        EXPECT_EQ(runTail("A.TMP /D"), 0);
        EXPECT_EQ(!scripted::exists("C:\\A.TMP"), c.deleted) << int(c.keys[0]);
        const std::string &t = scripted::transcript();
        // The question ends its line whatever the answer was, so this text is expected in every
        // case.
        EXPECT_NE(t.find("{15}DELETE {7}(Y/N/Esc)? \n"), std::string::npos);
        EXPECT_EQ(t.find("----> File Deleted\n") != std::string::npos, c.deleted);
        // The totals count deletions, not matches: a refused file of 100 bytes leaves both at 0.
        EXPECT_EQ(summary(scripted::stdoutText()),
                  c.deleted ? "1 file(s) deleted for 100 total byte(s)" : "0 file(s) deleted for 0 total byte(s)");
    }
}

// The question reads a single byte, so the 0 is the whole answer for A. If the poll between the
// files did not take the first 'Y', that one would answer for B and the last key would stay
// unread.
TEST(DeleteQuestion, ExtendedKeyMeansNoAndItsSecondCodeWaits) {
    fresh();
    scripted::addFile("C:\\A.TMP", 1, kAttrArchive, kWhen);
    scripted::addFile("C:\\B.TMP", 1, kAttrArchive, kWhen);
    scripted::answerKeys({0, 'Y', 'Y'});
    EXPECT_EQ(runTail("*.TMP /D"), 0);
    // The 0 said no to A; the poll took the 'Y' that followed; B got the last 'Y'.
    EXPECT_TRUE(scripted::exists("C:\\A.TMP"));
    EXPECT_FALSE(scripted::exists("C:\\B.TMP"));
    // 89 is the code of 'Y'. The three reads are, in order, the answer for A, the poll and the
    // answer for B.
    EXPECT_EQ(scripted::callsStarting("readkey"),
              std::vector<std::string>({"readkey 0", "readkey 89", "readkey 89"}));
}

// /DY drops the first question but not the one for read-only files. With /D both are asked in
// turn, and a no to the first means the second never appears.
TEST(DeleteQuestion, ReadOnlyFilesGetTheirOwnQuestion) {
    struct Case {
        const char *options;
        std::vector<uint8_t> keys;
        bool deleted;
        const char *console;
    } cases[] = {
        {"/DY", {'Y'}, true, "{14}READ ONLY {7}File...O.K? (Y/N/Esc) ----> File Deleted\n"},
        {"/DY", {'N'}, false, "{14}READ ONLY {7}File...O.K? (Y/N/Esc) "},
        {"/D", {'Y', 'y'}, true, "{15}DELETE {7}(Y/N/Esc)? \n{14}READ ONLY {7}File...O.K? (Y/N/Esc) ----> File Deleted\n"},
        {"/D", {'N'}, false, "{15}DELETE {7}(Y/N/Esc)? \n"},
    };
    for (const auto &c : cases) {
        fresh();
        scripted::addFile("C:\\RO.TMP", 9, kAttrReadOnly | kAttrArchive, kWhen);
        scripted::answerKeys(c.keys);
        EXPECT_EQ(runTail(std::string("RO.TMP ") + c.options), 0);
        EXPECT_EQ(!scripted::exists("C:\\RO.TMP"), c.deleted) << c.options;
        EXPECT_NE(scripted::transcript().find(c.console), std::string::npos) << c.options << scripted::transcript();
        // Attributes are cleared only after the last yes, so a refusal must leave no setattr call
        // at all, not just the right attribute byte at the end.
        if (!c.deleted) {
            EXPECT_EQ(scripted::attrOf("C:\\RO.TMP"), kAttrReadOnly | kAttrArchive);
            EXPECT_TRUE(scripted::callsStarting("setattr").empty());
        }
        // The same N answers different questions: under /DY it is the reply to the read-only
        // question, which must therefore be shown, and under /D it ends the matter before that
        // question.
        if (c.keys[0] == 'N')
            EXPECT_EQ(scripted::transcript().find("READ ONLY") != std::string::npos, std::string(c.options) == "/DY");
    }
}

// Esc stops the whole run, so B survives as well as A. In the last case a Y to the first question
// is already given, and Esc at the second still keeps the file.
TEST(DeleteQuestion, EscAtEitherQuestionAborts) {
    struct Case {
        const char *options;
        uint8_t attr;
        std::vector<uint8_t> keys;
    } cases[] = {
        {"/D", kAttrArchive, {27}},
        {"/DY", kAttrReadOnly, {27}},
        {"/D /L", kAttrArchive, {27}},
        {"/D /L", kAttrReadOnly, {'Y', 27}},
    };
    for (const auto &c : cases) {
        fresh();
        scripted::addFile("C:\\A.TMP", 1, c.attr, kWhen);
        scripted::addFile("C:\\B.TMP", 1, kAttrArchive, kWhen);
        scripted::answerKeys(c.keys);
        EXPECT_EQ(runTail(std::string("*.TMP ") + c.options), 0);
        EXPECT_TRUE(scripted::exists("C:\\A.TMP"));
        EXPECT_TRUE(scripted::exists("C:\\B.TMP"));
        EXPECT_NE(scripted::transcript().find("--- Search Aborted ---\n"), std::string::npos);
        // The abort line goes into the report only when the report is a log file. On standard
        // output it must be absent, and in both cases the totals are left out.
        bool log = std::string(c.options).find("/L") != std::string::npos;
        std::string report = log ? scripted::fileText("C:\\VESKO.LOG") : scripted::stdoutText();
        EXPECT_EQ(report.find("deleted for"), std::string::npos);
        EXPECT_EQ(report.find("--- Search Aborted ---\r\n") != std::string::npos, log);
        EXPECT_EQ(scripted::cursorShape(), 0x0607);
    }
}

// kWhen is month 12, day 5, so 5/12/1993 on the console proves that the day comes first. The
// console shows the size as plain 1234, while the total in the log has a thousands separator.
TEST(DeleteQuestion, LogFileRunShowsTheMatchOnTheConsoleDayFirst) {
    fresh();
    scripted::addDir("C:\\DOCS");
    scripted::addFile("C:\\DOCS\\REPORT.TXT", 1234, kAttrArchive, kWhen);
    scripted::answerText("Y");
    EXPECT_EQ(runTail("C:\\DOCS\\REPORT.TXT /D /L /U /N"), 0);
    EXPECT_NE(scripted::transcript().find("  REPORT.TXT     1234    5/12/1993 14:07   C:\\DOCS\\\n"),
              std::string::npos);
    auto log = reportLines(scripted::fileText("C:\\VESKO.LOG"));
    std::vector<std::string> expected = {"Searching for REPORT.TXT in C:\\DOCS\\", "", "C:\\DOCS\\REPORT.TXT",
                                         "----> File Deleted ", "", "1 file(s) deleted for 1,234 total byte(s)"};
    EXPECT_EQ(log, expected);
}

TEST(DeleteQuestion, RefusedDeletionEndsTheRun) {
    threeFiles();
    scripted::failCall("delete", 5, 1);
    EXPECT_EQ(runTail("*.TMP /DY /N"), 5);
    EXPECT_FALSE(scripted::exists("C:\\A.TMP"));
    EXPECT_TRUE(scripted::exists("C:\\B.TMP"));
    EXPECT_TRUE(scripted::exists("C:\\C.TMP"));
    EXPECT_NE(scripted::stdoutText().find(asShown("\\B.TMP") + "\r\nRuntime error 005 at deleting \\B.TMP.\r\n"),
              std::string::npos);
}

// A match that cannot be told from the run's own files is not taken for
// another file: the run ends there, before that file is touched.
TEST(DeleteSafety, AnOwnFileCheckThatFailsEndsTheRunBeforeTheFile) {
    threeFiles();
    scripted::failCall("isopen", 31, 2); // the second file's first check (each file has two)
    EXPECT_EQ(runTail("*.TMP /DY /N"), 31);
    EXPECT_FALSE(scripted::exists("C:\\A.TMP"));
    EXPECT_TRUE(scripted::exists("C:\\B.TMP"));
    EXPECT_TRUE(scripted::exists("C:\\C.TMP"));
    EXPECT_EQ(scripted::callsStarting("setattr"), std::vector<std::string>({"setattr \\A.TMP 0"}));
    EXPECT_NE(scripted::stdoutText().find(asShown("\\B.TMP") + "\r\nRuntime error 031 at checking \\B.TMP.\r\n"), std::string::npos);
}

// A file that has gone by its deletion is told as gone, not as kept; the
// walk goes on, and it is not counted.
TEST(DeleteSafety, AFileGoneByItsDeletionIsToldAsGone) {
    threeFiles();
    scripted::failCall("delete", kIoEntryGone, 1);
    EXPECT_EQ(runTail("*.TMP /DY /N"), 0);
    EXPECT_FALSE(scripted::exists("C:\\A.TMP"));
    EXPECT_FALSE(scripted::exists("C:\\C.TMP"));
    const std::string &t = scripted::transcript();
    EXPECT_NE(t.find("\n" + asShown("B.TMP") + " is gone: nothing deleted\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("kept"), std::string::npos) << t;
    EXPECT_EQ(summary(scripted::stdoutText()), "2 file(s) deleted for 103 total byte(s)");
}

// With no screen there is nobody to ask, and the run must fail at the question instead of taking
// silence for a yes.
TEST(DeleteQuestion, NoPersonToAnswerDeletesNothing) {
    threeFiles();
    scripted::setScreenRows(0);
    EXPECT_NE(runTail("*.TMP /D"), 0);
    EXPECT_TRUE(scripted::callsStarting("delete").empty());
    EXPECT_NE(scripted::stdoutText().find("Runtime error 030 at reading a key"), std::string::npos);
}

// /P searches the directories named in PATH but not those below them, so the copy in SUB stays and
// the total is 5, not 10. SUB itself matches *.* and still gets no delete call.
TEST(DeleteScan, PathDirectoriesWithTheDeletionScanner) {
    fresh();
    scripted::addDir("C:\\BIN");
    scripted::addDir("C:\\BIN\\SUB");
    scripted::addFile("C:\\BIN\\X.TMP", 5);
    scripted::addFile("C:\\BIN\\SUB\\X.TMP", 5);
    scripted::setEnv("PATH", "C:\\BIN");
    EXPECT_EQ(runTail("*.* /P /DY /F /N"), 0);
    EXPECT_FALSE(scripted::exists("C:\\BIN\\X.TMP"));
    EXPECT_TRUE(scripted::exists("C:\\BIN\\SUB\\X.TMP"));
    EXPECT_EQ(scripted::callsStarting("delete"), std::vector<std::string>({"delete C:\\BIN\\X.TMP"}));
    EXPECT_EQ(summary(scripted::stdoutText()), "1 file(s) deleted for 5 total byte(s)");
}

TEST(DeleteSafety, TheOpenLogFileIsListedAndKeptTheOthersGo) {
    for (const char *option : {"/DY", "/D"}) {
        fresh();
        scripted::addDir("C:\\SUB");
        scripted::addFile("C:\\OLD.LOG", 7, kAttrArchive, kWhen);
        scripted::addFile("C:\\VESKO.LOG", 50, kAttrArchive, kWhen);     // truncated and opened by /L
        scripted::addFile("C:\\SUB\\VESKO.LOG", 3, kAttrArchive, kWhen); // another file of that name
        if (std::string(option) == "/D")
            scripted::answerText("YY"); // one answer for each file that may go
        EXPECT_EQ(runTail(std::string("*.LOG /L /N ") + option), 0) << option;
        EXPECT_TRUE(scripted::exists("C:\\VESKO.LOG"));
        EXPECT_FALSE(scripted::exists("C:\\OLD.LOG"));
        EXPECT_FALSE(scripted::exists("C:\\SUB\\VESKO.LOG"));
        EXPECT_EQ(scripted::keysLeft(), 0u) << "the log file is not asked about";
        EXPECT_EQ(scripted::callsStarting("delete"),
                  std::vector<std::string>({"delete \\SUB\\VESKO.LOG", "delete \\OLD.LOG"}));
        EXPECT_NE(scripted::transcript().find("\nVESKO.LOG kept: it holds this report\n"), std::string::npos);
        auto log = reportLines(scripted::fileText("C:\\VESKO.LOG"));
        std::vector<std::string> expected = {"Searching for *.log in all subdirectories",
                                             "",
                                             asShown("\\SUB\\VESKO.LOG"),
                                             "----> File Deleted ",
                                             asShown("\\OLD.LOG"),
                                             "----> File Deleted ",
                                             asShown("\\VESKO.LOG"),
                                             "",
                                             "2 file(s) deleted for 10 total byte(s)"};
        EXPECT_EQ(log, expected) << option;
    }
}

// VESKO.COM puts back the attribute byte its search returned, from the entry
// it is handed. DOSBox cannot show that on its drives (they keep no
// read-only bit, and ATTRIB changes none), so the scripted DOS checks it:
// the attributes come back, and the entry still held them.
TEST(DeleteSafety, AFailedDeletionPutsTheAttributesBack) {
    // The attributes are set to 0 before the delete call, so a refusal has to undo that. The third
    // value shows that hidden and system come back along with read-only.
    const uint8_t attrs[] = {kAttrArchive, kAttrReadOnly | kAttrArchive, kAttrReadOnly | kAttrHidden | kAttrSystem};
    for (uint8_t attr : attrs) {
        fresh();
        scripted::addFile("C:\\A.TMP", 1, attr, kWhen);
        scripted::failCall("delete", 5);
        scripted::answerText("Y"); // the read-only question, where it is asked
        EXPECT_EQ(runTail("*.TMP /DY /N"), 5);
        EXPECT_TRUE(scripted::exists("C:\\A.TMP"));
        EXPECT_EQ(scripted::attrOf("C:\\A.TMP"), attr);
        EXPECT_EQ(scripted::callsStarting("restoreattr"), std::vector<std::string>({"restoreattr \\A.TMP"}));
        EXPECT_NE(scripted::stdoutText().find("Runtime error 005 at deleting \\A.TMP."), std::string::npos);
    }
}

} // namespace
