// Text made safe for the terminal: nothing in a name may be obeyed; and
// the cursor followed through a line that wraps.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "platform/posix/terminal/console.h"
#include "platform/posix/terminal/cursorplace.h"
#include "platform/posix/terminal/ttytext.h"
#include "platform/screenchars.h"

namespace {

std::string safe(const std::string &s, bool keepLineEnds = false) {
    return ttySafeText(s.data(), s.size(), keepLineEnds);
}

TEST(TerminalSafe, ControlsAndBrokenUtf8BecomeQuestionMarks) {
    struct { const char *in; const char *out; } cases[] = {
        {"plain.txt", "plain.txt"},
        {"red\x1b[31mx", "red?[31mx"},
        {"bell\x07", "bell?"},
        {"del\x7f", "del?"},
        {"csi\x9b" "2J", "csi?2J"},         // an 8-bit CSI
        {"csi\xc2\x9b" "2J", "csi?2J"},     // the same control in UTF-8
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},   // U+00A0 is text
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xe4\xb8\xad\xf0\x9f\x98\x80", "\xe4\xb8\xad\xf0\x9f\x98\x80"},
        {"bad\xff\xfe", "bad??"},
        {"cut\xe4\xb8", "cut??"},           // a sequence broken off
        {"over\xc0\xaf", "over??"},         // an overlong slash
        {"sur\xed\xa0\x80", "sur???"},      // a surrogate
        {"ret\rx\ny\tz", "ret?x?y?z"},
        // Format characters that reorder or break a line: a name must not
        // show as another ("bidi" U+202E "txt.exe" as "bidiexe.txt").
        {"bidi\xe2\x80\xaetxt.exe", "bidi?txt.exe"},          // U+202E right-to-left override
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "????"}, // U+202A..U+202D
        {"iso\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "iso????"}, // U+2066..U+2069
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "line?para?"},  // U+2028, U+2029
        {"dash\xe2\x80\x94\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "dash\xe2\x80\x94\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(safe(c.in), c.out) << c.in;
}

TEST(TerminalSafe, LineEndsStayOnlyAsCrLf) {
    EXPECT_EQ(safe("a.txt\r\nb\rc\nd\r\n", true), "a.txt\r\nb?c?d\r\n");
    EXPECT_EQ(safe("tail\r", true), "tail\r"); // the pair goes on in the next write
    EXPECT_EQ(safe("\nhead", true), "\nhead");
    EXPECT_EQ(safe("a\r\n", false), "a??");
}

// The rows the console goes back up over a wrapped line are the rows the
// pager counted for it: a double-width character that does not fit the
// last column wraps whole, on both sides.
TEST(TerminalCursor, WrapsAsThePagerCountsRows) {
#define WIDE "\xe6\x9c\xac" // U+672C, two columns
    struct {
        const char *line;
        uint16_t width;
        unsigned rows;
    } cases[] = {
        {"abc", 3, 1},
        {"abcdefg", 3, 3},
        {"ab" WIDE, 4, 1},
        {"abc" WIDE, 4, 2},
        {"ab" WIDE WIDE, 3, 3},
        {"a" WIDE WIDE, 4, 2},
        {WIDE WIDE WIDE, 5, 2},
        {"abcd\xcc\x81" "e", 4, 2},
    };
#undef WIDE
    for (const auto &c : cases) {
        placeSet(1, 1);
        unsigned wraps = 0;
        for (const char *p = c.line; *p != '\0'; ++p)
            placeFollow(static_cast<uint8_t>(*p), 25, c.width, wraps);
        EXPECT_EQ(wraps + 1, c.rows) << c.line << " at " << c.width;
        EXPECT_EQ(rowsOfLine(TextView{c.line, static_cast<uint16_t>(strlen(c.line)), false}, c.width), c.rows)
            << c.line << " at " << c.width;
    }
}

} // namespace
