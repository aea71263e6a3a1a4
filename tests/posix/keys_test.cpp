// The key decoder: terminal sequences to PC key codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/terminal/keys.h"

namespace {

struct Decoded {
    size_t consumed;
    std::vector<int> codes;
};

Decoded decode(const std::string &bytes, bool final = false) {
    DecodedKey k = decodeKey(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), final);
    Decoded d{k.consumed, {}};
    for (uint8_t i = 0; i < k.count; ++i)
        d.codes.push_back(k.codes[i]);
    return d;
}

struct SequenceCase {
    const char *bytes;
    int scan;
};

TEST(KeyDecoder, EscapeSequencesGiveZeroAndTheScanCode) {
    const SequenceCase cases[] = {
        {"\x1b[A", 72},    {"\x1b[B", 80},    {"\x1b[C", 77},    {"\x1b[D", 75},    {"\x1b[H", 71},
        {"\x1b[F", 79},    {"\x1bOA", 72},    {"\x1bOH", 71},    {"\x1bOF", 79},    {"\x1bOP", 59},
        {"\x1bOS", 62},    {"\x1b[1~", 71},   {"\x1b[2~", 82},   {"\x1b[3~", 83},   {"\x1b[4~", 79},
        {"\x1b[5~", 73},   {"\x1b[6~", 81},   {"\x1b[7~", 71},   {"\x1b[8~", 79},   {"\x1b[11~", 59},
        {"\x1b[15~", 63},  {"\x1b[17~", 64},  {"\x1b[21~", 68},  {"\x1b[23~", 133}, {"\x1b[24~", 134},
        {"\x1b[[A", 59},   {"\x1b[[E", 63},   {"\x1b[1;5A", 72}, {"\x1b[3;2~", 83}, {"\x1b[1;2P", 59},
        {"\x1b[Z", 15},
    };
    for (const SequenceCase &c : cases) {
        std::string bytes = c.bytes;
        Decoded d = decode(bytes + "y"); // what follows stays for the next key
        EXPECT_EQ(d.consumed, bytes.size()) << bytes.substr(1);
        EXPECT_EQ(d.codes, (std::vector<int>{0, c.scan})) << bytes.substr(1);
    }
}

TEST(KeyDecoder, PlainBytesAreTheirOwnCodes) {
    EXPECT_EQ(decode("yes").codes, std::vector<int>{'y'});
    EXPECT_EQ(decode("yes").consumed, 1u);
    EXPECT_EQ(decode("\r").codes, std::vector<int>{13});
    EXPECT_EQ(decode("\n").codes, std::vector<int>{13});
    EXPECT_EQ(decode("\x7f").codes, std::vector<int>{8});
    EXPECT_EQ(decode("\xe9").codes, std::vector<int>{0xe9});
}

TEST(KeyDecoder, LoneEscWaitsThenIsEsc) {
    EXPECT_EQ(decode("\x1b").consumed, 0u);
    EXPECT_EQ(decode("\x1b", true).codes, std::vector<int>{27});
    Decoded twice = decode("\x1b\x1b[A");
    EXPECT_EQ(twice.consumed, 1u);
    EXPECT_EQ(twice.codes, std::vector<int>{27});
}

// Alt with any other key, also in the same read: one extended key, never
// the Esc that ends the run; "ESC [" and "ESC O" alone are Alt+[ and Alt+O.
TEST(KeyDecoder, EscWithAnyOtherKeyIsAlt) {
    const std::pair<const char *, int> cases[] = {
        {"\x1b,", 51}, {"\x1b.", 52}, {"\x1b[", 26}, {"\x1bO", 24}, {"\x1b]", 240}, {"\x1b!", 240},
        {"\x1b\r", 28}, {"\x1b\x7f", 14}, {"\x1b\xc3\xa9", 240}, {"\x1b-", 130},
    };
    for (const auto &c : cases) {
        Decoded d = decode(c.first, true);
        EXPECT_EQ(d.consumed, strlen(c.first)) << c.first + 1;
        EXPECT_EQ(d.codes, (std::vector<int>{0, c.second})) << c.first + 1;
    }
    // Behind the key, what follows stays for the next.
    EXPECT_EQ(decode("\x1b,y").consumed, 2u);
    EXPECT_EQ(decode("\x1b\xc3\xa9y").consumed, 3u);
    // Arrows stay arrows.
    EXPECT_EQ(decode("\x1bOA").codes, (std::vector<int>{0, 72}));
    EXPECT_EQ(decode("\x1b[A").codes, (std::vector<int>{0, 72}));
}

// Alt with a key arrives as Esc and the key in one go: the extended key of
// a PC keyboard, never the Esc that ends the run.
TEST(KeyDecoder, EscWithALetterOrDigitIsAlt) {
    const std::pair<char, int> cases[] = {
        {'q', 16}, {'p', 25}, {'a', 30}, {'l', 38}, {'z', 44}, {'m', 50},
        {'X', 45}, {'N', 49}, {'1', 120}, {'9', 128}, {'0', 129},
    };
    for (const auto &c : cases) {
        for (bool final : {false, true}) {
            std::string bytes = std::string("\x1b") + c.first + (final ? "" : "y");
            Decoded d = decode(bytes, final);
            EXPECT_EQ(d.consumed, 2u) << c.first;
            EXPECT_EQ(d.codes, (std::vector<int>{0, c.second})) << c.first;
        }
    }
    // Esc twice is two Escs.
    EXPECT_EQ(decode("\x1b\x1b").codes, std::vector<int>{27});
    EXPECT_EQ(decode("\x1b\x1b").consumed, 1u);
}

TEST(KeyDecoder, UnfinishedSequenceWaitsThenIsDropped) {
    for (const char *part : {"\x1b[1", "\x1b[1;5", "\x1b[["}) {
        EXPECT_EQ(decode(part).consumed, 0u) << part + 1;
        Decoded late = decode(part, true);
        EXPECT_EQ(late.consumed, strlen(part)) << part + 1;
        EXPECT_TRUE(late.codes.empty()) << part + 1;
    }
}

TEST(KeyDecoder, SequencesOfNoPcKeyAreDroppedWhole) {
    for (const char *bytes : {"\x1b[99~", "\x1b[?1;2c", "\x1b[200~", "\x1bOx"}) {
        Decoded d = decode(bytes);
        EXPECT_EQ(d.consumed, strlen(bytes)) << bytes + 1;
        EXPECT_TRUE(d.codes.empty()) << bytes + 1;
    }
}

TEST(KeyDecoder, SequenceBrokenByEscLeavesTheNextKeyWhole) {
    Decoded broken = decode("\x1b[12\x1b[A");
    EXPECT_EQ(broken.consumed, 4u);
    EXPECT_TRUE(broken.codes.empty());
    EXPECT_EQ(decode("\x1b[A").codes, (std::vector<int>{0, 72}));
}

} // namespace
