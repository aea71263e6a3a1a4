// UTF-8 text on a host with long names: decoding, display columns, and the
// Unicode letter case of /U and of matching.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "platform/utf8.h"

namespace {

TextView viewOf(const std::string &s) { return TextView{s.data(), static_cast<uint16_t>(s.size()), false}; }

TEST(Utf8, DisplayColumns) {
    const std::pair<const char *, uint16_t> cases[] = {
        {"readme.txt", 10},
        {"caf\xc3\xa9.txt", 8},            // é precomposed
        {"cafe\xcc\x81.txt", 8},           // e and a combining acute
        {"\xe6\x97\xa5\xe6\x9c\xac.txt", 8}, // 日本: two wide characters
        {"\xef\xbc\xa1", 2},               // a full-width A
        {"\xf0\x9f\x98\x80", 2},           // an emoji
        {"bad\xff\xfe", 5},                // each invalid byte one column
        {"\xe6\x97", 2},                   // a cut sequence: two invalid bytes
        {"\xc0\xaf", 2},                   // an overlong slash
        {"\xed\xa0\x80", 3},               // a surrogate
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textColumns(viewOf(c.first)), c.second) << c.first;
}

TEST(Utf8, DecodeAndEncodeAgree) {
    for (uint32_t code : {0x41u, 0xE9u, 0x7FFu, 0x800u, 0x65E5u, 0xFFFDu, 0x10000u, 0x1F600u, 0x10FFFFu}) {
        char bytes[4];
        uint8_t n = encodeUtf8(code, bytes);
        Utf8Char c = decodeUtf8(TextView{bytes, n, false}, 0);
        EXPECT_TRUE(c.valid);
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.length, n);
    }
    EXPECT_FALSE(isValidUtf8(viewOf("a\x80")));
    EXPECT_TRUE(isValidUtf8(viewOf("\xc3\xa4\xe6\x97\xa5")));
}

TEST(Utf8, MalformedSequenceIsOneByteOfItsOwn) {
    for (const char *bad : {"\x80", "\xbf\x80", "\xc0\xaf", "\xc1\xbf", "\xc3", "\xe0\x80\xaf", "\xe6\x97",
                            "\xed\xa0\x80", "\xf0\x80\x80\xaf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80",
                            "\xf8\x88\x80\x80\x80", "\xff", "\xc3\x28"}) {
        Utf8Char c = decodeUtf8(viewOf(bad), 0);
        EXPECT_FALSE(c.valid) << bad;
        EXPECT_EQ(c.length, 1) << bad;
        EXPECT_EQ(c.code, static_cast<uint8_t>(bad[0])) << bad;
    }
}

TEST(Utf8, SequenceLengthByLeadByte) {
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0x00, 1}, {0x41, 1}, {0x7F, 1},
        {0x80, 1}, {0xBF, 1},             // continuation bytes start nothing
        {0xC0, 2}, {0xC1, 2}, {0xC2, 2}, {0xDF, 2}, // the overlong leads too: decodeUtf8 refuses them
        {0xE0, 3}, {0xEF, 3},
        {0xF0, 4}, {0xF4, 4}, {0xF5, 4}, {0xFF, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8SequenceLength(c.first), c.second) << int(c.first);
    // Every character the decoder takes is as long as its lead says.
    for (uint32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        char bytes[4];
        uint8_t n = encodeUtf8(code, bytes);
        Utf8Char c = decodeUtf8(TextView{bytes, n, false}, 0);
        ASSERT_TRUE(c.valid && c.code == code) << code;
        ASSERT_EQ(utf8SequenceLength(static_cast<uint8_t>(bytes[0])), c.length) << code;
    }
}

TEST(Utf8, UpperCaseOfNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"caf\xc3\xa9.txt", "CAF\xc3\x89.TXT"},
        {"\xc3\xa4" "bc", "\xc3\x84" "BC"},
        {"stra\xc3\x9f" "e", "STRA\xc3\x9f" "E"},           // ß has no one-letter upper case: kept
        {"\xce\xb1\xce\xb2\xce\xb3", "\xce\x91\xce\x92\xce\x93"}, // Greek
        {"\xe6\x97\xa5.txt", "\xe6\x97\xa5.TXT"},
        {"bad\xff" "a", "BAD\xff" "A"},                     // invalid bytes stay
    };
    for (const auto &c : cases) {
        Text t;
        t.assign(c.first);
        toUpperText(t);
        EXPECT_EQ(std::string(t.text, t.length), c.second) << c.first;
    }
}

TEST(Utf8, LowerCaseAndFolding) {
    Text t;
    t.assign("CAF\xc3\x89 \xc3\x84");
    toLowerText(t);
    EXPECT_EQ(std::string(t.text, t.length), "caf\xc3\xa9 \xc3\xa4");
    EXPECT_EQ(foldCodePoint(0x3A3), foldCodePoint(0x3C2)); // Σ and final ς compare equal
    EXPECT_EQ(foldCodePoint(0x212A), static_cast<uint32_t>('k')); // the Kelvin sign
    EXPECT_EQ(foldCodePoint('A'), static_cast<uint32_t>('a'));
    EXPECT_EQ(foldCodePoint(0x1E9E), 0xDFu);   // capital sharp s folds as ß does
    EXPECT_EQ(foldCodePoint(0x1FBC), 0x1FB3u); // ᾼ: the simple folding, not the two letters of the full one
    EXPECT_EQ(foldCodePoint(0x130), 0x130u);   // İ and ı: only the Turkic folding, left out, joins them to i
    EXPECT_EQ(foldCodePoint(0x131), 0x131u);
    EXPECT_EQ(lowerCodePoint(0x130), static_cast<uint32_t>('i')); // shown: the simple mappings
    EXPECT_EQ(upperCodePoint(0x1F80), 0x1F88u);
}

// A conversion that grows past the capacity keeps whole characters only.
TEST(Utf8, ConversionThatDoesNotFitIsCut) {
    BoundedString<3> s;
    s.assign("\xc8\xbf" "a"); // ȿ (2 bytes) upper-cases to Ȿ (3 bytes)
    toUpperText(s);
    EXPECT_EQ(std::string(s.text, s.length), "\xe2\xb1\xbe");
    EXPECT_TRUE(s.cut);
}

} // namespace
