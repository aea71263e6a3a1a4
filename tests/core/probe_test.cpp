// The compressed-executable probe and the /K listing.
#include <gtest/gtest.h>

#include "machine.h"
#include "search/search.h"

using namespace testing_machine;

namespace {

CompressionKind marker(const std::string &bytes) {
    return findCompressionMarker(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<uint16_t>(bytes.size()));
}

std::string at(size_t position, const std::string &text, size_t length = 60) {
    std::string s(length, 'x');
    s.replace(position - 1, text.size(), text);
    return s.substr(0, length);
}

TEST(Probe, MarkerWindows) {
    const std::pair<std::string, CompressionKind> cases[] = {
        {"", kCompressionNone},
        {"LZ9", kCompressionNone},
        {"LZ91", kCompressionLzExe},
        {std::string(60, 'x'), kCompressionNone},
        {at(1, "PKLITE"), kCompressionPkLite},
        {at(55, "PKLITE"), kCompressionPkLite},
        {at(56, "PKLIT"), kCompressionNone}, // would need a 61st byte
        {at(57, "LZ91"), kCompressionLzExe},
        {at(10, "pklite"), kCompressionPkLite},
        {at(10, "Lz91"), kCompressionLzExe},
        {at(40, "PKLITE", 60).replace(9, 4, "LZ91"), kCompressionPkLite},
        {at(10, "PKLITE", 60).replace(39, 4, "LZ91"), kCompressionLzExe},
        {at(5, "PKL1TE"), kCompressionNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(marker(c.first), c.second) << c.first;
}

TEST(Probe, CompressedListingWithTags) {
    fresh();
    scripted::addDir("C:\\TOOLS");
    scripted::addFile("C:\\TOOLS\\EDIT.COM", 100, kAttrArchive, 0, "MZ" + std::string(20, 0) + "PKLITE Copr.");
    scripted::addFile("C:\\TOOLS\\PACK.EXE", 200, kAttrArchive, 0, "MZ....LZ91");
    scripted::addFile("C:\\TOOLS\\PLAIN.EXE", 300, kAttrArchive, 0, "MZ plain");
    scripted::addFile("C:\\TOOLS\\README.TXT", 20, kAttrArchive, 0, "PKLITE is a compressor");
    scripted::addFile("C:\\TOOLS\\SHORT.COM", 10, kAttrArchive, 0, "LZ");
    scripted::addFile("C:\\TOOLS\\EMPTY.COM", 0, kAttrArchive, 0, "");
    EXPECT_EQ(runTail("C:\\TOOLS\\*.* /K /N /U"), 0);
    auto lines = reportLines(scripted::stdoutText());
    std::vector<std::string> expected = {
        "Searching for *.* in C:\\TOOLS\\", "Searching for compressed files", "",
        "(PK-Lite) C:\\TOOLS\\EDIT.COM",    "(LZ-Exe)  C:\\TOOLS\\PACK.EXE",  "(PK-Lite) C:\\TOOLS\\README.TXT",
        "",                                 "3 file(s) found occupying 320 byte(s)"};
    EXPECT_EQ(lines, expected);
}

TEST(Probe, DirectoriesDotsAndTheLabelAreNeverOpened) {
    fresh();
    scripted::setVolumeLabel('C', "DISK");
    scripted::addDir("C:\\SUB");
    scripted::addDir("C:\\SUB\\INNER");
    EXPECT_EQ(runTail("*.* /K /F"), 0);
    EXPECT_TRUE(scripted::callsStarting("open").empty());
    EXPECT_NE(scripted::stdoutText().find("0 file(s) found"), std::string::npos);
}

TEST(Probe, PollsBeforeOpeningAndAfterClosing) {
    fresh();
    scripted::addFile("C:\\A.EXE", 6, kAttrArchive, 0, "PKLITE");
    runTail("A.EXE /K");
    auto c = scripted::calls();
    auto open = std::find(c.begin(), c.end(), "open \\A.EXE");
    ASSERT_NE(open, c.end());
    EXPECT_EQ(*(open - 1), "keywaiting");
    auto close = std::find(open, c.end(), "close");
    ASSERT_NE(close, c.end());
    // After closing: the probe's own poll, then the walker's for a positive probe.
    EXPECT_EQ(*(close + 1), "keywaiting");
    EXPECT_EQ(*(close + 2), "keywaiting");
}

TEST(Probe, UnreadableFileEndsTheRun) {
    // The probe comes before the archive test: a file that /Z would reject
    // is opened all the same.
    for (const char *tail : {"*.EXE /K", "*.EXE /K /Z"}) {
        fresh();
        scripted::addFile("C:\\LOCKED.EXE", 6, 0, 0, "PKLITE");
        scripted::failCall("open", 5);
        EXPECT_EQ(runTail(tail), 5) << tail;
        EXPECT_NE(scripted::stdoutText().find("Runtime error 005 at opening \\LOCKED.EXE."), std::string::npos)
            << tail;
    }
}

} // namespace

namespace {

TEST(Probe, TheOpenedPathIsCutTo79Characters) {
    DOS_LIMITS_ONLY();
    // Sixty-six backslashes make a start directory that still names the
    // root; below it, "AAAAAAAA\\*.*" just fits a search path of 79
    // characters, the 12-character name behind the directory no longer
    // does. As DOS opens it, the path is cut to 79 characters, and the cut
    // path names no file.
    fresh();
    scripted::addDir("C:\\AAAAAAAA");
    scripted::addFile("C:\\AAAAAAAA\\LONGNAME.DAT", 14, kAttrArchive, 0, "MZ......PKLITE");
    EXPECT_EQ(runTail(std::string(66, '\\') + "*.* /K /N"), 2);
    std::string cut = std::string(66, '\\') + "AAAAAAAA\\LONG";
    ASSERT_EQ(cut.size(), 79u);
    EXPECT_EQ(scripted::callsStarting("open ").back(), "open " + cut);
    EXPECT_NE(scripted::stdoutText().find("Runtime error 002 at opening " + cut + "."), std::string::npos)
        << scripted::stdoutText();
}

} // namespace
