// Rows of the long-name rule that a slip in it would pass everywhere else:
// a trailing run of `?` on a name too long for 8.3 (where the DOS rule does
// not answer for it), and a leading dot, which no 8.3 name has. They hold as
// the rule is refined.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "platform/namematch.h"

namespace {

TextView viewOf(const std::string &s) { return TextView{s.data(), static_cast<uint16_t>(s.size()), false}; }

bool matches(const std::string &pattern, const std::string &name) {
    NamePattern p;
    EXPECT_TRUE(compileNamePattern(viewOf(pattern), p));
    return namePatternMatches(p, viewOf(name));
}

TEST(NameMatchEdges, TrailingQuestionMarksAndLeadingDots) {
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
