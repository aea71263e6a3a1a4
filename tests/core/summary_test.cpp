// Grouping digits in threes.
#include <gtest/gtest.h>

#include "driver/summary.h"

namespace {

// Runs groupThousands, which changes a Text in place, on lengths around each comma: up to three
// digits and the empty text stay as they are, while 2147483647 gains three commas.
TEST(GroupThousands, Table) {
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},           {"0", "0"},             {"999", "999"},
        {"1000", "1,000"},  {"65536", "65,536"},    {"999999", "999,999"},
        {"1234567", "1,234,567"}, {"2147483647", "2,147,483,647"},
    };
    for (const auto &c : cases) {
        Text t;
        t.clear();
        t.assign(c.first);
        groupThousands(t);
        EXPECT_EQ(std::string(t.text, t.length), c.second);
    }
}

} // namespace
