// The rule of which entries a tree walk enters, which the walk and the
// POSIX read-ahead both follow.
#include <gtest/gtest.h>

#include "platform/walkorder.h"

namespace {

DirEntry entry(const char *name, uint8_t attr) {
    DirEntry e = {};
    e.attr = attr;
    e.name.assign(textOf(name));
    return e;
}

TEST(WalkOrder, EntersDirectoriesWhoseNameDoesNotStartWithADot) {
    EXPECT_TRUE(walkEnters(entry("SUB", kAttrDirectory)));
    EXPECT_TRUE(walkEnters(entry("a.b", kAttrDirectory | kAttrHidden | kAttrSystem)));
    EXPECT_FALSE(walkEnters(entry("FILE.TXT", kAttrArchive)));
    EXPECT_FALSE(walkEnters(entry(".", kAttrDirectory)));
    EXPECT_FALSE(walkEnters(entry("..", kAttrDirectory)));
    EXPECT_FALSE(walkEnters(entry(".git", kAttrDirectory)));
}

TEST(WalkOrder, NameRuleIsTheEntryRuleOfADirectory) {
    for (const char *name : {"SUB", ".", "..", ".git", "x."})
        EXPECT_EQ(walkEntersName(textOf(name)), walkEnters(entry(name, kAttrDirectory))) << name;
}

} // namespace
