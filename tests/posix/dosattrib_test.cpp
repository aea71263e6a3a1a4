// user.DOSATTRIB values: the text form, the binary record behind an empty
// text, damaged values, and rewriting in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/dosattrib.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

void put16(Bytes &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A value as a writer of the binary record lays it out: the text with its
// NUL, padded to an even length, the version twice, the record aligned.
Bytes record(const std::string &text, uint16_t version, uint32_t valid, uint32_t attr) {
    Bytes b = bytesOf(text);
    b.push_back(0);
    if (b.size() % 2)
        b.push_back(0);
    put16(b, version);
    put16(b, version);
    while (b.size() % 4)
        b.push_back(0);
    if (version != 1)
        put32(b, valid);
    put32(b, attr);
    for (int i = 0; i < 16; ++i) // times and sizes the reader passes over
        b.push_back(0xEE);
    return b;
}

bool parse(const Bytes &value, uint8_t &attr) {
    // An exact-size copy, so that a read past the end is caught by the sanitizer.
    std::vector<uint8_t> copy(value);
    return parseDosAttrib(copy.data(), copy.size(), attr);
}

TEST(DosAttrib, HexTextGivesTheByte) {
    struct { const char *text; size_t length; uint8_t attr; } cases[] = {
        {"0x21", 4, 0x21}, {"0x21\0", 5, 0x21}, {"0X2", 3, 0x02}, {"0x80", 4, 0x80}, {"0xa7", 4, 0xA7},
        {"0x1021", 6, 0x21},
    };
    for (const auto &c : cases) {
        uint8_t attr = 0xFF;
        ASSERT_TRUE(parse(Bytes(c.text, c.text + c.length), attr)) << c.text;
        EXPECT_EQ(attr, c.attr) << c.text;
    }
}

TEST(DosAttrib, TextWinsOverTheRecord) {
    uint8_t attr = 0;
    ASSERT_TRUE(parse(record("0x1", 3, 1, 0x26), attr));
    EXPECT_EQ(attr, 0x01);
}

TEST(DosAttrib, EmptyTextReadsTheRecord) {
    for (uint16_t version : std::initializer_list<uint16_t>{1, 2, 3, 4, 5}) {
        uint8_t attr = 0;
        ASSERT_TRUE(parse(record("", version, 1, 0x23), attr)) << version;
        EXPECT_EQ(attr, 0x23) << version;
    }
}

TEST(DosAttrib, RecordWithTheLevelAsAWordOfFourBytes) {
    Bytes b = {0, 0};
    put16(b, 4);
    put32(b, 4);
    put32(b, 1);
    put32(b, 0x22);
    uint8_t attr = 0;
    ASSERT_TRUE(parse(b, attr));
    EXPECT_EQ(attr, 0x22);
}

TEST(DosAttrib, UnreadableValuesAreRefused) {
    Bytes versionSix = record("", 6, 1, 0x21);
    Bytes levelDiffers = record("", 3, 1, 0x21);
    levelDiffers[4] = 4;
    Bytes invalidAttr = record("", 3, 0x10, 0x21);
    const Bytes cases[] = {
        Bytes(), bytesOf("0x"), bytesOf("0xZZ"), bytesOf("21"), bytesOf("0x123456789"), bytesOf(std::string("\0", 1)),
        bytesOf(std::string("abc\0", 4)), versionSix, levelDiffers, invalidAttr,
    };
    for (const Bytes &value : cases) {
        uint8_t attr = 0x5A;
        EXPECT_FALSE(parse(value, attr)) << std::string(value.begin(), value.end());
        EXPECT_EQ(attr, 0x5A);
    }
}

TEST(DosAttrib, TruncatedRecordNeverReadsPastTheEnd) {
    Bytes full = record("", 4, 1, 0x21);
    size_t attrEnd = 16; // text and pad, version, level, valid flags, attribute
    for (size_t n = 0; n < full.size(); ++n) {
        uint8_t attr = 0;
        bool ok = parse(Bytes(full.begin(), full.begin() + static_cast<long>(n)), attr);
        EXPECT_EQ(ok, n >= attrEnd) << n;
    }
}

TEST(DosAttrib, RewriteKeepsFormatAndLength) {
    Bytes text = bytesOf(std::string("0x21\0", 5));
    ASSERT_TRUE(rewriteDosAttrib(text.data(), text.size(), 0));
    EXPECT_EQ(text, bytesOf(std::string("0x00\0", 5)));

    Bytes normal = bytesOf("0xa1");
    ASSERT_TRUE(rewriteDosAttrib(normal.data(), normal.size(), 0));
    EXPECT_EQ(normal, bytesOf("0x80")); // bits DOS does not show stay

    Bytes binary = record("", 4, 1, 0x121);
    Bytes expected = record("", 4, 1, 0x100);
    ASSERT_TRUE(rewriteDosAttrib(binary.data(), binary.size(), 0));
    EXPECT_EQ(binary, expected);

    Bytes both = record("0x21", 3, 1, 0x21);
    ASSERT_TRUE(rewriteDosAttrib(both.data(), both.size(), 0x01));
    EXPECT_EQ(both, record("0x01", 3, 1, 0x01));
}

TEST(DosAttrib, RewriteThatCannotFitChangesNothing) {
    Bytes narrow = bytesOf("0x0");
    EXPECT_FALSE(rewriteDosAttrib(narrow.data(), narrow.size(), 0x21));
    EXPECT_EQ(narrow, bytesOf("0x0"));
    Bytes garbage = bytesOf("junk");
    EXPECT_FALSE(rewriteDosAttrib(garbage.data(), garbage.size(), 0));
    EXPECT_EQ(garbage, bytesOf("junk"));
}

} // namespace
