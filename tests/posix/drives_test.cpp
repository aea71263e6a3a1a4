// The drive table and the resolution of DOS paths onto host directories.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "fixture.h"
#include "platform/posix/files/drives.h"

namespace {

// Every part gets a slash in front of it, so {"a", "b"} gives "/a/b" and a drive's root, which has
// no parts, gives "" rather than "/". The expected strings below rely on that.
std::string joined(const PathParts &parts) {
    std::string s;
    for (const std::string &p : parts)
        s += "/" + p;
    return s;
}

TEST(DriveTable, UnsetMapsCToTheRoot) {
    std::string problem;
    for (const char *value : {static_cast<const char *>(nullptr)}) {
        ASSERT_TRUE(drivesSetUp(value, "/usr/lib", problem));
        EXPECT_TRUE(driveMapped('C'));
        EXPECT_FALSE(driveMapped('D'));
        EXPECT_EQ(driveRoot('C'), "/");
        EXPECT_EQ(platformCurrentDrive(), 'C');
        // With "/" as the root of C:, the whole working directory is the part below the root.
        EXPECT_EQ(joined(driveCurrentDir('C')), "/usr/lib");
    }
}

TEST(DriveTable, EntriesOfAnyCaseAndEmptyOnesBetween) {
    std::string problem;
    // Setting up does not ask whether a root exists: /nonexistent/data is taken as it stands.
    // Empty entries are passed over as long as some other entry maps a drive.
    ASSERT_TRUE(drivesSetUp(";d=/nonexistent/data;;C=/;", "/", problem));
    EXPECT_TRUE(driveMapped('D'));
    EXPECT_TRUE(driveMapped('d'));
    EXPECT_EQ(driveRoot('D'), "/nonexistent/data");
    EXPECT_FALSE(driveMapped('E'));
    EXPECT_FALSE(driveMapped('1'));
}

TEST(DriveTable, MalformedEntryIsRefusedWithItsText) {
    std::string problem;
    // In order: no equals sign, no directory, two letters, no letter, a digit for the letter, and
    // nothing but empty entries.
    for (const char *value : {"C:/tmp", "C=", "CD=/x", "=/x", "1=/x", ";;"}) {
        EXPECT_FALSE(drivesSetUp(value, "/", problem)) << value;
        EXPECT_FALSE(problem.empty()) << value;
    }
    drivesSetUp("C:/tmp", "/", problem);
    EXPECT_NE(problem.find("\"C:/tmp\""), std::string::npos) << problem;
    // Only a variable that is not set means the whole host: an empty one
    // maps no drive, as ";" does.
    for (const char *value : {"", ";"}) {
        EXPECT_FALSE(drivesSetUp(value, "/", problem)) << value;
        EXPECT_EQ(problem, "VESKO_DRIVES maps no drive") << value;
    }
}

class DrivesTest : public TreeTest {};

TEST_F(DrivesTest, AMapThatCannotBeSearchedIsNamedBeforeAnySearch) {
    makeDir("a");
    makeDir("b");
    makeFile("file");
    std::string problem;
    EXPECT_TRUE(drivesChecked(nullptr, problem));
    // Both a lower-case letter and trailing empty entries pass the check.
    EXPECT_TRUE(drivesChecked(("C=" + at("a") + ";d=" + at("b") + ";;").c_str(), problem)) << problem;
    const std::pair<std::string, std::string> cases[] = {
        {"C=" + at("nonexistent"), "\"C=" + at("nonexistent") + "\": no such directory"},
        {"C=" + at("a") + ";D=relative/dir", "\"D=relative/dir\": the directory must be an absolute path"},
        {"C=" + at("file"), "\"C=" + at("file") + "\": not a directory"},
        {"C=" + at("a") + ";c=" + at("b"), "\"c=" + at("b") + "\": the letter is mapped twice"},
    };
    // In the cases with two entries the first one is good, so the message has to pick out the
    // entry at fault. The last case shows that C and c count as one letter.
    for (const auto &c : cases) {
        problem.clear();
        EXPECT_FALSE(drivesChecked(c.first.c_str(), problem)) << c.first;
        EXPECT_EQ(problem, "VESKO_DRIVES: " + c.second);
    }
    // A root that cannot be read or entered (root may read and enter any).
    if (geteuid() != 0) {
        // Mode 0300 takes away reading and 0600 takes away entering, so lacking either one is
        // enough for a refusal.
        for (mode_t mode : {0300, 0600}) {
            ASSERT_EQ(chmod(at("b").c_str(), mode), 0);
            problem.clear();
            EXPECT_FALSE(drivesChecked(("C=" + at("a") + ";D=" + at("b")).c_str(), problem)) << mode;
            EXPECT_EQ(problem, "VESKO_DRIVES: \"D=" + at("b") + "\": Permission denied") << mode;
        }
        chmod(at("b").c_str(), 0755);
    }
}

TEST_F(DrivesTest, LongestRootHoldingTheWorkingDirectoryIsCurrent) {
    makeDir("sub");
    makeDir("sub/deep");
    // sub/deep lies below both roots. D: wins because its root is the longer one, and its current
    // directory is what remains below that root.
    mapDrives("C=@;D=@/sub", "sub/deep");
    EXPECT_EQ(platformCurrentDrive(), 'D');
    EXPECT_EQ(joined(driveCurrentDir('D')), "/deep");
    EXPECT_TRUE(driveCurrentDir('C').empty()); // other drives start at their root
    // The same map in the other order gives the same answer: the length of the root decides, not
    // its place in the list.
    mapDrives("D=@/sub;C=@", "sub/deep");
    EXPECT_EQ(platformCurrentDrive(), 'D');
}

TEST_F(DrivesTest, NoRootHoldsIt_FirstMappedDriveAtItsRoot) {
    makeDir("a");
    makeDir("b");
    makeDir("elsewhere");
    // E: comes first in the value though D: comes first in the alphabet, so this tells the order
    // of the entries from the order of the letters.
    mapDrives("E=@/b;D=@/a", "elsewhere");
    EXPECT_EQ(platformCurrentDrive(), 'E');
    EXPECT_TRUE(driveCurrentDir('E').empty());
}

TEST_F(DrivesTest, RootsAreCanonicalAndRelativeOnesAreMadeAbsolute) {
    makeDir("real");
    makeLink("real", "link");
    // The link is replaced by its target and the trailing slash goes. "rel" is joined to the
    // working directory, here the tree's root, and need not exist.
    mapDrives("C=@/link/;D=rel");
    EXPECT_EQ(driveRoot('C'), at("real"));
    EXPECT_EQ(driveRoot('D'), at("rel"));
}

TEST_F(DrivesTest, DosPathsTakenApart) {
    makeDir("sub");
    makeDir("sub/deep");
    // D: is current and stands in /deep, while C: stands at its root. A text without a letter is
    // therefore read on D:, and one without a leading separator starts at /deep: "..\X\" first
    // drops "deep", then adds "X".
    mapDrives("C=@;D=@/sub", "sub/deep");
    struct { const char *text; char drive; const char *parts; } cases[] = {
        {"C:\\DOCS\\", 'C', "/DOCS"},
        {"C:\\DOCS\\..\\X\\", 'C', "/X"},
        {"C:\\..\\..\\", 'C', ""},
        {"\\..\\A\\.\\B", 'D', "/A/B"},
        {"..\\X\\", 'D', "/X"},
        {"..\\..\\..\\", 'D', ""},
        {"more\\", 'D', "/deep/more"},
        {"", 'D', "/deep"},
        {"d:", 'D', "/deep"},
        {"C:", 'C', ""},
        {"C:a\\\\b/c\\", 'C', "/a/b/c"},
    };
    for (const auto &c : cases) {
        char drive = 0;
        PathParts parts;
        // The split works on the text alone: DOCS, X and the others are not in the tree, and it
        // still succeeds.
        ASSERT_TRUE(splitDosPath(c.text, strlen(c.text), drive, parts)) << c.text;
        EXPECT_EQ(drive, c.drive) << c.text;
        EXPECT_EQ(joined(parts), c.parts) << c.text;
    }
    char drive = 0;
    PathParts parts;
    EXPECT_FALSE(splitDosPath("Q:\\X\\", 5, drive, parts));
}

class ResolveTest : public TreeTest {
protected:
    // On success resolveDosDirectory hands back an open descriptor, which the caller has to close.
    // The parts in "real" carry the spelling found on the host, and hostPathOf puts them below the
    // drive's root.
    IoStatus resolve(const char *text, std::string &host) {
        int fd = -1;
        char drive = 0;
        PathParts real;
        IoStatus status = resolveDosDirectory(text, strlen(text), fd, drive, real);
        if (status == kIoOk) {
            host = hostPathOf(drive, real);
            close(fd);
        }
        return status;
    }

    // Each typed path (first) resolves to the host directory at the second,
    // below the fixture.
    void expectResolved(const std::vector<std::pair<const char *, const char *>> &cases) {
        for (const auto &c : cases) {
            std::string host;
            ASSERT_EQ(resolve(c.first, host), kIoOk) << c.first;
            EXPECT_EQ(host, at(c.second)) << c.first;
        }
    }
};

TEST_F(ResolveTest, ComponentsWithoutRegardToCaseExactFirst) {
    // The tree holds names that differ only in case, so the scratch directory must be on a
    // case-sensitive file system; elsewhere the second makeDir of such a pair fails.
    makeDir("Music");
    makeDir("Music/Live");
    makeDir("docs");
    makeDir("Docs");
    makeFile("data");
    makeDir("DATA");
    mapDrives("C=@");
    expectResolved({{"C:\\MUSIC\\live\\", "Music/Live"},
                    {"C:\\docs\\", "docs"},
                    {"C:\\Docs\\", "Docs"},
                    {"C:\\data\\", "DATA"}}); // the exact name is a file: the directory is meant
}

TEST_F(ResolveTest, DotDotStopsAtTheDriveRoot) {
    makeDir("top");
    makeDir("top/a");
    mapDrives("C=@/top", "top/a");
    // From top/a the first ".." reaches top, and the other two stay there. In the second path the
    // extra ".." is likewise absorbed at the root, and the final A then finds "a".
    expectResolved({{"..\\..\\..\\", "top"}, {"C:\\A\\..\\..\\A", "top/a"}});
}

TEST_F(ResolveTest, RelativePathsStartAtTheDrivesCurrentDirectory) {
    makeDir("a");
    makeDir("a/b");
    makeDir("c");
    mapDrives("C=@", "a");
    expectResolved({{"B\\", "a/b"}, {"..\\C", "c"}});
}

TEST_F(ResolveTest, LinksInATypedPathAreFollowed) {
    makeDir("target");
    makeDir("target/in");
    makeLink("target", "via");
    mapDrives("C=@");
    // The link is passed through but keeps its own name in the result: via/in, not target/in.
    expectResolved({{"C:\\VIA\\IN\\", "via/in"}});
}

TEST_F(ResolveTest, FailuresAreMapped) {
    makeFile("file");
    // A missing root does not stop the map from being set up; it shows only when a path on M: is
    // resolved.
    mapDrives("C=@;M=@/missing");
    std::string host;
    EXPECT_EQ(resolve("C:\\nowhere\\", host), kErrPathNotFound);
    EXPECT_EQ(resolve("C:\\file\\", host), kErrPathNotFound);
    EXPECT_EQ(resolve("Q:\\", host), kErrInvalidDrive);
    EXPECT_EQ(resolve("M:\\", host), kErrPathNotFound);
    // Read straight after the M: failure, whose host path and system error it must carry.
    TextView detail = platformErrorDetail();
    EXPECT_EQ(std::string(detail.data, detail.length), at("missing") + ": No such file or directory");
}

TEST_F(DrivesTest, DriveQueriesAnswerMinusOneForNoDirectory) {
    makeFile("file");
    mapDrives("C=@;D=@/missing;E=@/file");
    EXPECT_GT(platformDriveSize(3), 0);
    EXPECT_GE(platformDriveFreeSpace(3), 0);
    EXPECT_LE(platformDriveFreeSpace(3), platformDriveSize(3));
    // Drives count from 1 for A:, so 4 is the missing root, 5 the plain file, 6 and 26 are
    // unmapped letters, and 0 and 27 lie outside the alphabet.
    for (uint8_t drive : std::initializer_list<uint8_t>{4, 5, 6, 26, 0, 27}) {
        EXPECT_EQ(platformDriveSize(drive), -1) << int(drive);
        EXPECT_EQ(platformDriveFreeSpace(drive), -1) << int(drive);
    }
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string contentOf(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// getcwd gives a path free of links. It can be compared with at() because the fixture passes its
// root through realpath first.
std::string workingDir() {
    char here[PATH_MAX];
    return getcwd(here, sizeof here) != nullptr ? here : "";
}

TEST_F(DrivesTest, ChangesOfDirectoryEnterItAndTellTheShell) {
    makeDir("c");
    makeDir("c/Music");
    makeDir("d");
    makeDir("d/x");
    mapDrives("C=@/c;D=@/d", "c");
    std::string cdFile = at("cdfile");
    setenv("VESKO_CDFILE", cdFile.c_str(), 1);
    EXPECT_EQ(platformChangeDir(textOf("\\MUSIC")), kIoOk);
    EXPECT_EQ(workingDir(), at("c/Music"));
    EXPECT_EQ(contentOf(cdFile), at("c/Music") + "\n");
    EXPECT_EQ(platformChangeDir(textOf("D:\\X")), kIoOk); // another drive: remembered, not entered
    EXPECT_EQ(workingDir(), at("c/Music"));
    // Selecting the drive is what enters the directory remembered for it, and only then does the
    // file named by VESKO_CDFILE change to d/x.
    platformSelectDrive('d');
    EXPECT_EQ(platformCurrentDrive(), 'D');
    EXPECT_EQ(workingDir(), at("d/x"));
    EXPECT_EQ(contentOf(cdFile), at("d/x") + "\n");
    platformSelectDrive('C');
    EXPECT_EQ(workingDir(), at("c/Music")); // each drive keeps its own directory
    EXPECT_EQ(platformChangeDir(textOf("\\nowhere")), kErrPathNotFound);
    EXPECT_EQ(workingDir(), at("c/Music"));
    // An unmapped letter is ignored and the current drive stays.
    platformSelectDrive('Q');
    EXPECT_EQ(platformCurrentDrive(), 'C');
    // The environment belongs to the whole process, so the variable must not stay set for the
    // tests that run after this one.
    unsetenv("VESKO_CDFILE");
}

} // namespace

namespace {

TEST_F(DrivesTest, HostSearchPathInDosForm) {
    makeDir("sub");
    makeDir("sub/bin");
    makeDir("tools");
    makeDir("Tools2");
    makeLink("sub", "alias");
    mapDrives("C=@;D=@/sub");
    // sub/bin and sub lie below both roots and are shown on D:, the longer one. /nowhere/else is
    // on no drive and drops out without leaving an empty item.
    std::string list = at("tools") + ":" + at("sub/bin/") + ":" + at("sub") + ":/nowhere/else:" + at("Tools2");
    EXPECT_EQ(dosSearchPathOf(list.c_str(), "/"), "C:\\tools;D:\\bin;D:\\;C:\\Tools2");
    // As the shell reads PATH: empty items and "." are the working
    // directory, a relative item lies below it; off the drives, nothing.
    // A directory named again (here, or through a link) is searched once,
    // where it was named first.
    EXPECT_EQ(dosSearchPathOf((":.:bin::" + at("tools") + ":" + at("alias/bin") + ":").c_str(), at("sub").c_str()),
              "D:\\;D:\\bin;C:\\tools");
    // Both items are one directory. The link's spelling came first, so it is kept, and that
    // spelling lies below the root of C: only.
    EXPECT_EQ(dosSearchPathOf((at("alias/bin") + ":" + at("sub/bin")).c_str(), "/"), "C:\\alias\\bin");
    // A list that has items but none on a drive gives ";", which keeps it apart from an empty
    // list, which gives "".
    EXPECT_EQ(dosSearchPathOf("relative:.", "/nowhere/else"), ";");
    EXPECT_EQ(dosSearchPathOf("relative:.", nullptr), ";");
    // Byte for byte: another case is another name, which names nothing here.
    EXPECT_EQ(dosSearchPathOf((at("TOOLS") + ":" + at("tools2")).c_str(), "/"), ";");
    // A name holding ';' or a backslash cannot be shown in DOS form: left
    // out, the items beside it kept (a link to it is shown as itself).
    makeDir("we\\ird");
    makeDir("semi;colon");
    makeLink("we\\ird", "plain");
    EXPECT_EQ(dosSearchPathOf((at("we\\ird") + ":" + at("semi;colon") + ":" + at("tools")).c_str(), "/"),
              "C:\\tools");
    EXPECT_EQ(dosSearchPathOf(at("plain").c_str(), "/"), "C:\\plain");
    // ".." is taken where the host takes it, through a link.
    EXPECT_EQ(dosSearchPathOf((at("alias") + "/../tools").c_str(), "/"), "C:\\tools");
    // Cutting "bin/.." out of the text would leave alias, that is C:\alias. Following the link
    // first leads to sub, the root of D:.
    EXPECT_EQ(dosSearchPathOf((at("alias/bin") + "/..").c_str(), "/"), "D:\\");
    EXPECT_EQ(dosSearchPathOf("", "/"), "");
}

} // namespace

namespace {

// Every folder platformTypedFolder gives for a typed directory, in order.
std::vector<std::string> typedFolders(const char *typed) {
    std::vector<std::string> out;
    PathText folder;
    // The index counts up from 0 until the call returns false, which ends the list.
    for (uint16_t which = 0; platformTypedFolder(textOf(typed), which, folder); ++which)
        out.emplace_back(folder.text, folder.length);
    return out;
}

typedef std::vector<std::string> Folders;

TEST_F(DrivesTest, TypedFoldersByTheCaseRuleTwinsEachInTheirOwnSpelling) {
    for (const char *dir : {"Foo", "foo", "Foo/Bar", "Foo/bar", "foo/BAR", "Ärger", "exact", "EXACT", "eXact",
                            "in", "in/x"})
        makeDir(dir);
    makeFile("file");
    makeLink("Foo", "link");
    mapDrives("C=@", "in");
    // Exact spelling: that folder alone.
    EXPECT_EQ(typedFolders("C:\\foo\\"), Folders({"C:\\foo\\"}));
    // Three spellings of this name exist, yet the exact one keeps the other two out.
    EXPECT_EQ(typedFolders("C:\\exact\\"), Folders({"C:\\exact\\"}));
    // Otherwise every match, in the host's order, the text kept as typed around it.
    Folders twins = typedFolders("c:/FOO/");
    // The host's directory order is not fixed, so the results are sorted before they are compared.
    std::sort(twins.begin(), twins.end());
    EXPECT_EQ(twins, Folders({"c:/Foo/", "c:/foo/"}));
    // Neither level has an exact match, so both are searched: Foo holds Bar and bar, foo holds
    // BAR, and that makes three folders.
    Folders deep = typedFolders("\\FOO\\bAr\\");
    std::sort(deep.begin(), deep.end());
    EXPECT_EQ(deep, Folders({"\\Foo\\Bar\\", "\\Foo\\bar\\", "\\foo\\BAR\\"}));
    EXPECT_EQ(typedFolders("C:\\ärger\\"), Folders({"C:\\Ärger\\"}));
    // Relative to the drive's current directory; ".." taken back as typed.
    EXPECT_EQ(typedFolders("X\\"), Folders({"x\\"}));
    EXPECT_EQ(typedFolders("..\\ÄRGER\\"), Folders({"..\\Ärger\\"}));
    // "nope" does not exist, but the ".." behind it cancels it, so the search for LINK goes on
    // from the root and the typed text stays in front. The link appears under its own name.
    EXPECT_EQ(typedFolders("C:\\nope\\..\\LINK\\"), Folders({"C:\\nope\\..\\link\\"}));
    // Nothing found (a missing folder, a file, an unmapped drive): the
    // text as typed, once.
    for (const char *typed : {"C:\\missing\\", "C:\\FILE\\", "Q:\\foo\\", "C:\\foo\\missing\\"})
        EXPECT_EQ(typedFolders(typed), Folders({typed})) << typed;
    // The root has no name to match, so the text comes back once, unchanged.
    EXPECT_EQ(typedFolders("\\"), Folders({"\\"}));
}

} // namespace
