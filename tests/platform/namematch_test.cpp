// The long-name matching rule: the examples and counter-examples users meet
// on a host with long names, and DOS's answer wherever both sides fit 8.3.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/heldpatterns.h"
#include "platform/namematch.h"
#include "platform/utf8.h"

namespace {

TextView viewOf(const std::string &s) { return TextView{s.data(), static_cast<uint16_t>(s.size()), false}; }

bool matches(const std::string &pattern, const std::string &name) {
    NamePattern p;
    EXPECT_TRUE(compileNamePattern(viewOf(pattern), p));
    return namePatternMatches(p, viewOf(name));
}

// Patterns as preparation leaves them (".bashrc" becomes "*.bashrc",
// "readme" "readme.*", "*o*" "*o*.*").
TEST(NameMatch, WhatUsersType) {
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"document_final.doc", "document_final.doc", true},
        {"document_final.doc", "document_draft.doc", false},
        {"document_final.doc", "documents.doc", false},
        {"document_final.doc", "DOCUMENT_FINAL.DOC", true},
        {"*.tmp", "x.tmp", true},
        {"*.tmp", "report.tmpl", false},
        {"*.tmp", "data.tmp.keep", false},
        {"*.txt", "notes.txt.bak", false},
        {"*.c", "main.c.orig", false},
        {"*.gz", "a.tar.gz", true},
        {"*.bashrc", ".bashrc", true},
        {"*.bashrc", "bashrc", false},
        {"jquery.min.js", "jquery.min.js", true},
        {"jquery.min.js", "jquery.min", false},
        {"main.c.*", "main.c", true},
        {"main.c.*", "main.c.orig", true},
        {"main.c.*", "main.cpp", false},
        {"*o*.*", "abc", false},
        {"*o*.*", "main.c", false},
        {"*o*.*", "x.tmp", false},
        {"*o*.*", "report.tmpl", true},
        {"*o*.*", "x.orig", true},
        {"a*b.txt", "ab.txt", true},
        {"a*b.txt", "a-long-b.txt", true},
        {"a*b.txt", "a-long.txt", false},
        {"file?.txt", "file.txt", true},
        {"file?.txt", "file1.txt", true},
        {"file?.txt", "file12.txt", false},
        {"file?.txt", "file_one.txt", false},
        {"readme.*", "README", true},
        {"readme.*", "README.md", true},
        {"readme.*", "readme.txt", true},
        {"readme.*", "readme.txt.bak", true},
        {"readme.*", "readme2.md", false},
        {"notes.???", "notes", true},
        {"notes.???", "notes.md", true},
        {"notes.???", "notes.html", false},
        {"*.*", "anything.at.all", true},
        {"*.*", ".hidden", true},
        {"ä*.*", "Äbc.txt", true},
        {"CAFÉ.TXT", "café.txt", true},
        {"straße.*", "STRAßE.md", true},
        {"??.txt", "日本.txt", true},
        {"?.txt", "日本.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matches(std::get<0>(c), std::get<1>(c)), std::get<2>(c)) << std::get<0>(c) << " " << std::get<1>(c);
}

// Over one folder of everyday names, each pattern finds exactly these: a
// short extension keeps to short extensions, a `*` before a dot stops at
// the name's last dot, and an 8.3 name keeps DOS's answer.
TEST(NameMatch, EverydayFolder) {
    const std::vector<std::string> folder = {
        "main.c", "util.h", "a.b", "ab.c.d", "Makefile", "README", "abc", "my_long_notes.txt", "photo.jpeg",
        "archive.tar.gz", ".bashrc", "README.md", "notes.txt.bak", "file.txt", "file1.txt", "main.c.orig",
        "report.tmpl", "x.tmp", "readme2", "main.cpp", "café.txt", "cafe.txt", "résumé.pdf", "old report.txt"};
    const std::pair<const char *, std::set<std::string>> cases[] = {
        {"*.?", {"main.c", "util.h", "a.b", "ab.c.d", "Makefile", "README", "abc", "readme2"}},
        {"*.??", {"main.c", "util.h", "a.b", "ab.c.d", "Makefile", "README", "abc", "readme2", "README.md",
                  "archive.tar.gz"}},
        {"?*.?", {"main.c", "util.h", "a.b", "ab.c.d", "Makefile", "README", "abc", "readme2"}},
        {"a*.?", {"a.b", "ab.c.d", "abc"}},
        {"*.???", {"main.c", "util.h", "a.b", "ab.c.d", "Makefile", "README", "abc", "readme2", "README.md",
                   "archive.tar.gz", "my_long_notes.txt", "notes.txt.bak", "file.txt", "file1.txt", "x.tmp",
                   "main.cpp", "café.txt", "cafe.txt", "résumé.pdf", "old report.txt"}},
        {"*.*.*", std::set<std::string>(folder.begin(), folder.end())},
        {"*.txt", {"my_long_notes.txt", "file.txt", "file1.txt", "café.txt", "cafe.txt", "old report.txt"}},
        {"readme.*", {"README", "README.md"}},
        {"main.c.*", {"main.c", "main.c.orig"}},
        {"?????.txt", {"file.txt", "file1.txt", "cafe.txt", "café.txt"}},
        {"*.tar.*", {"archive.tar.gz"}},
        {"*.tmp", {"x.tmp"}},
        {"*.bashrc", {".bashrc"}},
    };
    for (const auto &c : cases) {
        std::set<std::string> got;
        for (const std::string &name : folder)
            if (matches(c.first, name))
                got.insert(name);
        EXPECT_EQ(got, c.second) << c.first;
    }
}

// Bytes that are not UTF-8 compare as they are: equal bytes match, a `?`
// takes one of them, and no letter folds into one.
TEST(NameMatch, InvalidUtf8ComparesBytewise) {
    EXPECT_TRUE(matches("bad\xff.txt", "bad\xff.txt"));
    EXPECT_TRUE(matches("bad?.txt", "bad\xff.txt"));
    EXPECT_FALSE(matches("bad\xfe.txt", "bad\xff.txt"));
    EXPECT_FALSE(matches("b\xc3.txt", "b\xc3\xa4.txt")); // half a character is not the character
    EXPECT_TRUE(matches("*.txt", "\xe6\x97.long.txt"));
}

// Where pattern and name both fit 8.3 and no `*` has a character behind it
// in its field, the answer is DOS's, even where the long rule would differ.
TEST(NameMatch, DosAnswerWhereBothFit) {
    EXPECT_FALSE(matches("*", "DATA.BIN")); // DOS: "*" has a blank extension field
    EXPECT_TRUE(matches("*", "DATA"));
    EXPECT_TRUE(matches("*.", "."));
    EXPECT_TRUE(matches("????????.???", ".."));
    EXPECT_TRUE(matches("x?.exe", "X.EXE"));
    // A long name takes the long rule: "*" matches it whole.
    EXPECT_TRUE(matches("*", "data.tar.gz"));
    // A character behind a `*` counts even for an 8.3 name (DOS ignores it).
    EXPECT_FALSE(matches("*x.txt", "ABC.TXT"));
    EXPECT_TRUE(matches("*x.txt", "ABX.TXT"));
}

// The 8.3 rows of what DOS returned: the same answers; the one long
// pattern, DATAXXXXYYYY.BINZ, is not cut here and matches none of them.
TEST(NameMatch, RecordedDosTable) {
    std::ifstream in(VESKO_DATA_DIR "/dos-find-first.tsv");
    ASSERT_TRUE(in);
    std::vector<std::string> files;
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        std::istringstream names(line.substr(tab + 1));
        std::set<std::string> expected, got;
        for (std::string n; names >> n;)
            expected.insert(n);
        if (line.substr(0, tab) == "files") {
            files.assign(expected.begin(), expected.end());
            files.push_back(".");
            files.push_back("..");
            continue;
        }
        for (const std::string &f : files)
            if (matches(line.substr(0, tab), f))
                got.insert(f);
        EXPECT_EQ(got, expected) << line.substr(0, tab);
        ++rows;
    }
    EXPECT_EQ(rows, 31);
    EXPECT_TRUE(matches("DATAXXXXYYYY.BINZ", "dataxxxxyyyy.binz"));
    EXPECT_FALSE(matches("DATAXXXXYYYY.BINZ", "DATAXXXX.BIN"));
}

// A search's compiled pattern stays what its record points to however many
// other searches come between two of its find nexts.
TEST(NameMatch, HeldPatternsOutliveOtherSearches) {
    HeldPatterns held;
    const NamePattern *first = holdPattern(held, viewOf("*.c"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(holdPattern(held, viewOf("*.c")), first);
    for (int i = 0; i < 220; ++i)
        ASSERT_NE(holdPattern(held, viewOf("q" + std::to_string(i) + ".*")), nullptr);
    EXPECT_EQ(holdPattern(held, viewOf("*.c")), first);
    EXPECT_TRUE(textEquals(first->text.view(), "*.c"));
    EXPECT_TRUE(namePatternMatches(*first, viewOf("main.c")));
    EXPECT_FALSE(namePatternMatches(*first, viewOf("main.h")));
    EXPECT_EQ(holdPattern(held, viewOf(std::string(kLongPatternCapacity + 1, 'x'))), nullptr);
}

// Rows a slip in the rule would pass everywhere else: a trailing run of `?`
// on a name too long for 8.3 (where DOS's rule does not answer for it), and
// a leading dot, which no 8.3 name has.
TEST(NameMatch, TrailingQuestionMarksAndLeadingDots) {
    const std::tuple<const char *, const char *, bool> cases[] = {
        // A trailing run of `?` may match fewer, down to no extension at all.
        {"report_2024.???", "report_2024.md", true},
        {"report_2024.???", "report_2024.txt", true},
        {"report_2024.???", "report_2024", true},
        {"report_2024.???", "report_2024.html", false},
        {"report_20??.txt", "report_20.txt", true},
        {"report_20??.txt", "report_2024.txt", true},
        {"report_20??.txt", "report_20245.txt", false},
        // A leading dot: the name does not fit 8.3, so the long rule answers.
        {"*.env", ".env", true},
        {"*.env", "local.env", true},
        {"*.env", "env", false},
        {"*.env", ".env.local", false},
        {"*.ENV", ".Env", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matches(std::get<0>(c), std::get<1>(c)), std::get<2>(c))
            << std::get<0>(c) << " against " << std::get<1>(c);
}

} // namespace

namespace {

std::string utf8(uint32_t code) {
    char bytes[4];
    return std::string(bytes, encodeUtf8(code, bytes));
}

// One rule on both sides: the simple case folding of the pattern and of
// the name alike. Letters whose folds agree find each other; the dotless
// and dotted i stay apart from i and I; a precomposed letter and the same
// letter with a combining mark are different names.
TEST(NameMatch, LettersCompareByTheirSimpleFolding) {
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"stra\xc3\x9f" "e.txt", "STRA\xe1\xba\x9e" "E.txt", true},   // ß and ẞ
        {"STRA\xe1\xba\x9e" "E.txt", "stra\xc3\x9f" "e.txt", true},
        {"STRA\xe1\xba\x9e" "E*", "STRA\xe1\xba\x9e" "E.txt", true},  // ẞ finds itself
        {"gro\xc3\x9f" ".txt", "GROSS.txt", false},                 // no fold makes two letters of one
        {"\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1.txt", "\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91.txt", true}, // σοφια, ΣΟΦΙΑ
        {"\xcf\x82.txt", "\xce\xa3.txt", true},                    // final ς and Σ
        {"\xe2\x84\xaa" "elvin", "kelvin", true},                  // the Kelvin sign
        {"\xe1\xbe\x88" ".txt", "\xe1\xbe\x80" ".txt", true},      // ᾈ and ᾀ
        {"k\xc4\xb1rm\xc4\xb1z\xc4\xb1.txt", "kirmizi.txt", false}, // dotless ı
        {"KIRMIZI.txt", "k\xc4\xb1rm\xc4\xb1z\xc4\xb1.txt", false},
        {"\xc4\xb0stanbul", "istanbul", false},                    // dotted İ
        {"\xc4\xb0stanbul", "Istanbul", false},
        {"caf\xc3\xa9.txt", "cafe\xcc\x81.txt", false},            // NFC é and NFD e + U+0301
        {"CAF\xc3\x89.txt", "caf\xc3\xa9.txt", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matches(std::get<0>(c), std::get<1>(c)), std::get<2>(c))
            << std::get<0>(c) << " against " << std::get<1>(c);
}

// Every character finds itself, its fold, and its upper and lower case
// wherever those fold alike (all but ı and İ), in a name too long for 8.3.
TEST(NameMatch, EveryCharacterFindsItselfAndItsOtherCases) {
    int apart = 0;
    for (uint32_t code = 0x80; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        std::string name = "name-" + utf8(code) + ".long";
        ASSERT_TRUE(matches(name, name)) << std::hex << code;
        EXPECT_TRUE(matches("name-" + utf8(foldCodePoint(code)) + ".long", name)) << std::hex << code;
        for (uint32_t other : {upperCodePoint(code), lowerCodePoint(code)}) {
            bool sameFold = foldCodePoint(other) == foldCodePoint(code);
            apart += sameFold ? 0 : 1;
            EXPECT_EQ(matches("name-" + utf8(other) + ".long", name), sameFold) << std::hex << code;
        }
    }
    EXPECT_EQ(apart, 2); // ı upper-cases to I, İ lower-cases to i
}

} // namespace
