// The rows a line takes on the screen: every character where a terminal
// puts it, a double-width one that does not fit the last column on the next
// row.
#include <gtest/gtest.h>

#include <string>

#include "platform/screenchars.h"

namespace {

TextView viewOf(const std::string &s) { return TextView{s.data(), static_cast<uint16_t>(s.size()), false}; }

#define WIDE "\xe6\x9c\xac" // U+672C, two columns

TEST(ScreenRows, LinesAsATerminalWrapsThem) {
    struct {
        const char *line;
        uint32_t width;
        uint32_t rows;
    } cases[] = {
        {"", 80, 1},
        {"abc", 0, 1},                 // width not known
        {"abc", 3, 1},                 // the row full, its wrap held
        {"abcd", 3, 2},
        {"abcdefg", 3, 3},
        {"ab" WIDE, 4, 1},             // the wide character ends the row
        {"abc" WIDE, 4, 2},            // it does not fit the last column: the next row
        {"ab" WIDE WIDE, 3, 3},        // a column left empty on each of two rows
        {"a" WIDE WIDE, 4, 2},         // 5 columns, but the second one wraps whole
        {WIDE WIDE WIDE, 5, 2},
        {WIDE WIDE WIDE, 4, 2},
        {"abc" WIDE "d", 4, 2},
        {"abcd\xcc\x81", 4, 1},        // a combining mark at the edge stays on the row
        {"abc\xff\xfe", 4, 2},         // each invalid byte one column
        {"\xe6\x9c", 1, 2},            // a cut sequence: two bytes, two columns
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowsOfLine(viewOf(c.line), c.width), c.rows) << c.line << " at " << c.width;
}

TEST(ScreenRows, ColumnAfterACharacter) {
    struct {
        uint32_t column, columns, width;
        uint32_t after;
        bool wrapped;
    } cases[] = {
        {0, 1, 80, 1, false},
        {79, 1, 80, 80, false},  // fills the row
        {80, 1, 80, 1, true},    // the held wrap
        {78, 2, 80, 80, false},
        {79, 2, 80, 2, true},    // wide, at the last column: the next row
        {80, 0, 80, 80, false},  // no width: stays
        {500, 2, 0, 502, false}, // width not known
    };
    for (const auto &c : cases) {
        bool wrapped = !c.wrapped;
        EXPECT_EQ(columnAfter(c.column, c.columns, c.width, wrapped), c.after) << c.column << "+" << c.columns;
        EXPECT_EQ(wrapped, c.wrapped) << c.column << "+" << c.columns;
    }
}

} // namespace
