// Leaving the user in a match's directory: the question at each match, and
// the change to the first match's directory at the end of the run.
#include <gtest/gtest.h>

#include "machine.h"
#include "report/chdir.h"

using namespace testing_machine;

namespace {

void tree() {
    fresh();
    scripted::addDrive('D');
    scripted::addFile("D:\\ROOT.TXT", 1);
    scripted::addDir("D:\\UTILS");
    scripted::addFile("D:\\UTILS\\TOOL.TXT", 2);
    scripted::addDir("D:\\UTILS\\DEEP");
    scripted::addFile("C:\\HERE.TXT", 3);
}

struct TargetCase {
    const char *tail;
    std::vector<uint8_t> answers;
    char drive;
    const char *dir;
    std::vector<std::string> changes;
};

TEST(ChangeDirectory, YesAtAMatchChangesAndEndsTheRun) {
    const TargetCase cases[] = {
        {"D:\\ROOT.TXT /CD", {'Y'}, 'D', "\\", {"select D", "chdir \\"}},
        {"HERE.TXT /CD", {'y'}, 'C', "\\", {"chdir \\"}},
        {"D:\\UTILS /CD /F", {'Y'}, 'D', "\\UTILS", {"select D", "chdir \\UTILS"}},
        {"D:\\TOOL.TXT /CD", {'Y'}, 'D', "\\UTILS", {"select D", "chdir \\UTILS"}},
        {"d:\\tool.txt /CD", {'Y'}, 'D', "\\UTILS", {"select D", "chdir \\UTILS"}},
        // DEEP's own "." and ".." come first, since subdirectories are walked first.
        {"D:\\UTILS\\*.* /CD /F", {'Y'}, 'D', "\\UTILS\\DEEP", {"select D", "chdir \\UTILS\\DEEP\\."}},
        {"D:\\UTILS\\*.* /CD /F", {'N', 'N', 'Y'}, 'D', "\\UTILS", {"select D", "chdir \\UTILS\\."}},
        {"D:\\UTILS\\*.* /CD /F", {'N', 'N', 'N', 'Y'}, 'D', "\\", {"select D", "chdir \\UTILS\\.."}},
    };
    for (const auto &c : cases) {
        tree();
        scripted::answerKeys(c.answers);
        EXPECT_EQ(runTail(c.tail), 0) << c.tail;
        EXPECT_EQ(scripted::currentDrive(), c.drive) << c.tail;
        EXPECT_EQ(scripted::currentDir(c.drive), c.dir) << c.tail;
        std::vector<std::string> changes = scripted::callsStarting("select");
        for (auto &d : scripted::callsStarting("chdir"))
            changes.push_back(d);
        EXPECT_EQ(changes, c.changes) << c.tail;
        EXPECT_EQ(scripted::stdoutText().find("file(s) found"), std::string::npos) << c.tail;
        EXPECT_NE(scripted::transcript().find("{15}CHANGE TO DIR {7}(Y/N/Esc)? "), std::string::npos);
        EXPECT_EQ(scripted::keysLeft(), 0u) << c.tail;
    }
}

TEST(ChangeDirectory, RelativeTargetsResolveAgainstTheDrivesCurrentDirectory) {
    tree();
    scripted::addDir("C:\\WORK");
    scripted::addDir("C:\\WORK\\SRC");
    scripted::addFile("C:\\WORK\\SRC\\MAIN.C", 1);
    scripted::setCurrentDir('C', "\\WORK");
    scripted::answerText("Y");
    EXPECT_EQ(runTail("src\\*.c /CD"), 0);
    EXPECT_EQ(scripted::callsStarting("chdir"), std::vector<std::string>({"chdir src"}));
    EXPECT_EQ(scripted::currentDir('C'), "\\WORK\\SRC");
}

TEST(ChangeDirectory, NoOtherKeysAndEsc) {
    tree();
    scripted::addFile("C:\\A.TXT", 1);
    scripted::addFile("C:\\B.TXT", 1);
    scripted::answerText("NxY");
    EXPECT_EQ(runTail("*.TXT /CD"), 0);
    const std::string &t = scripted::transcript();
    // "N" ends the question's line; another key leaves the cursor behind it.
    EXPECT_NE(t.find("(Y/N/Esc)? \n"), std::string::npos);
    EXPECT_NE(t.find("(Y/N/Esc)? {15}CHANGE TO DIR "), std::string::npos);

    tree();
    scripted::answerKeys({27});
    EXPECT_EQ(runTail("*.TXT /CD /L"), 0);
    EXPECT_NE(scripted::transcript().find("(Y/N/Esc)? \n--- Search Aborted ---\n"), std::string::npos);
    EXPECT_EQ(scripted::fileText("C:\\VESKO.LOG").find("Aborted"), std::string::npos);
    EXPECT_TRUE(scripted::callsStarting("chdir").empty());
}

TEST(ChangeDirectory, OfferedForEntriesTheFilterRejected) {
    // Neither is listed, and each is offered: a file without the archive
    // bit under /Z, a file the probe does not recognise under /K.
    const char *tails[] = {"*.TXT /Z /CD", "*.EXE /K /CD"};
    for (const char *tail : tails) {
        fresh();
        scripted::addDir("C:\\SUB");
        scripted::addFile("C:\\SUB\\OLD.TXT", 1, 0); // no archive bit
        scripted::addFile("C:\\SUB\\PLAIN.EXE", 2, kAttrArchive, 0, "MZ no marker");
        scripted::answerText("Y");
        EXPECT_EQ(runTail(tail), 0) << tail;
        EXPECT_EQ(scripted::currentDir('C'), "\\SUB") << tail;
        EXPECT_EQ(scripted::stdoutText().find("\\sub\\"), std::string::npos) << scripted::stdoutText();
        EXPECT_EQ(scripted::keysLeft(), 0u) << tail;
    }
}

TEST(ChangeDirectory, FirstMatchAtTheEndOfTheRun) {
    tree();
    EXPECT_EQ(runTail("D:\\*.TXT /C1"), 0);
    // The first offered entry is the deepest directory's first entry: TOOL.TXT.
    EXPECT_EQ(scripted::currentDrive(), 'D');
    EXPECT_EQ(scripted::currentDir('D'), "\\UTILS");
    // After the summary was written and the report closed.
    EXPECT_NE(scripted::stdoutText().find("2 file(s) found"), std::string::npos);
    auto c = scripted::calls();
    EXPECT_EQ(c[c.size() - 4], "select D");
    EXPECT_EQ(c[c.size() - 3], "chdir \\UTILS");
    EXPECT_EQ(scripted::transcript().find("CHANGE TO DIR"), std::string::npos);
}

TEST(ChangeDirectory, FirstMatchNothingRecorded) {
    // A directory offered first without /F records nothing; no entry at all
    // leaves firstTaken off; either way nothing changes.
    for (const char *tail : {"D:\\*.* /C1", "D:\\NOTHING.HER /C1"}) {
        tree();
        scripted::addDir("D:\\A");
        EXPECT_EQ(runTail(tail), 0);
        EXPECT_TRUE(scripted::callsStarting("chdir").empty()) << tail;
        EXPECT_TRUE(scripted::callsStarting("select").empty()) << tail;
        EXPECT_EQ(scripted::currentDrive(), 'C');
    }
}

// An entry found on a drive that is gone by the time of the change (a
// drive of a typed path, in the case it was typed in).
void changeToAGoneDrive() {
    static RunOptions options;
    static ChdirTarget target;
    static DirEntry entry;
    options = RunOptions();
    options.chdirFirst = true;
    target = ChdirTarget();
    entry = DirEntry();
    entry.attr = kAttrArchive;
    entry.name.assign("TOOL.TXT");
    offerEntry(target, options, entry, textOf("q:\\UTILS\\"));
    changeToTarget(target);
}

TEST(ChangeDirectory, ADriveGoneBeforeTheChangeEndsTheRun) {
    tree();
    EXPECT_EQ(scripted::runRoutine(changeToAGoneDrive), kErrInvalidDrive);
    EXPECT_EQ(scripted::callsStarting("select"), std::vector<std::string>({"select Q"}));
    EXPECT_TRUE(scripted::callsStarting("chdir").empty());
    EXPECT_EQ(scripted::currentDrive(), 'C');
    EXPECT_NE(scripted::stdoutText().find("Runtime error 015 at selecting drive q:.\r\n"), std::string::npos)
        << scripted::stdoutText();
}

TEST(ChangeDirectory, FailedChangeEndsTheRun) {
    tree();
    scripted::failCall("chdir", 3);
    EXPECT_EQ(runTail("D:\\ROOT.TXT /C1"), 3);
    EXPECT_NE(scripted::stdoutText().find("1 file(s) found occupying 1 byte(s)\r\nRuntime error 003 at changing to "
                                          "directory \\."),
              std::string::npos);
}

} // namespace
