// user.DOSATTRIB values: the text form, the binary record behind an empty
// text, damaged values, and rewriting in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/files/dosattrib.h"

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

Bytes levelOfFourBytes() {
    Bytes b = {0, 0};
    put16(b, 4);
    put32(b, 4);
    put32(b, 1);
    put32(b, 0x22);
    return b;
}

Bytes levelDiffers() {
    Bytes b = record("", 3, 1, 0x21);
    b[4] = 4;
    return b;
}

Bytes text(const char *s, size_t length) { return Bytes(s, s + length); }

// Every form of value: what it gives, or that it is refused.
TEST(DosAttrib, Values) {
    struct {
        const char *what;
        Bytes value;
        bool read;
        uint8_t attr;
    } cases[] = {
        {"hex text", text("0x21", 4), true, 0x21},
        {"hex text with its NUL", text("0x21\0", 5), true, 0x21},
        {"one digit, capital X", text("0X2", 3), true, 0x02},
        {"a bit DOS does not show", text("0x80", 4), true, 0x80},
        {"lower-case digits", text("0xa7", 4), true, 0xA7},
        {"wider than a byte: the low byte", text("0x1021", 6), true, 0x21},
        {"text wins over the record", record("0x1", 3, 1, 0x26), true, 0x01},
        {"empty text, record version 1", record("", 1, 1, 0x23), true, 0x23},
        {"empty text, record version 2", record("", 2, 1, 0x23), true, 0x23},
        {"empty text, record version 3", record("", 3, 1, 0x23), true, 0x23},
        {"empty text, record version 4", record("", 4, 1, 0x23), true, 0x23},
        {"empty text, record version 5", record("", 5, 1, 0x23), true, 0x23},
        {"level as a word of four bytes", levelOfFourBytes(), true, 0x22},
        {"nothing", Bytes(), false, 0},
        {"prefix alone", bytesOf("0x"), false, 0},
        {"no hex digits", bytesOf("0xZZ"), false, 0},
        {"no prefix", bytesOf("21"), false, 0},
        {"too many digits", bytesOf("0x123456789"), false, 0},
        {"a NUL alone", text("\0", 1), false, 0},
        {"other text", text("abc\0", 4), false, 0},
        {"record version 6", record("", 6, 1, 0x21), false, 0},
        {"level differs from version", levelDiffers(), false, 0},
        {"attribute not marked valid", record("", 3, 0x10, 0x21), false, 0},
    };
    for (const auto &c : cases) {
        uint8_t attr = 0x5A; // left alone when refused
        EXPECT_EQ(parse(c.value, attr), c.read) << c.what;
        EXPECT_EQ(attr, c.read ? c.attr : 0x5A) << c.what;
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
