// The command line: tokens, option forms, the VESKO defaults, the parity and
// precedence of the switches, the invalid-option screen.
#include <gtest/gtest.h>

#include "cmdline_tables.h"
#include "machine.h"

using namespace testing_machine;

namespace {

// The used names in table order, each as typed. Empty slots are skipped, so a comparison with this
// list does not show where in the table a name landed.
std::vector<std::string> specsRaw() {
    std::vector<std::string> out;
    for (auto &s : specTable)
        if (!s.raw.empty())
            out.push_back(std::string(s.raw.text, s.raw.length));
    return out;
}

// The option table up to its last used slot, empty slots included.
std::vector<std::string> optionSlots() {
    std::vector<std::string> out;
    for (auto &o : optionTable)
        out.push_back(std::string(o.text, o.length));
    // Only the empty tail is dropped. An empty slot between two options stays in the list, and the
    // VESKO cases rely on that to see a doubled blank.
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

// Hands back what runRoutine returns: the cases here expect -1 when the tokenizer came back
// normally and 1 when it ended the run over an invalid option. The tables are left filled for
// specsRaw and optionSlots.
int tokenize(const std::string &tail) {
    scripted::setCommandTail(tail);
    return scripted::runRoutine(tokenizeFresh);
}

// One command tail and what the tables must hold after it: names keep their case, options are
// stored in upper case.
struct TokenCase {
    std::string tail;
    std::vector<std::string> specs;
    std::vector<std::string> options;
};

TEST(Tokenizer, SplitsFileNamesAndOptions) {
    // Only a blank separates: a tab stays inside the name, and quotes do not hold "MY FILE"
    // together. A dash inside a word, as in A-B.TXT, starts no option, and names and options may
    // be mixed in any order.
    const TokenCase cases[] = {
        {"", {}, {}},
        {" *.TXT /U", {"*.TXT"}, {"/U"}},
        {"    *.TXT /U", {"*.TXT"}, {"/U"}},
        {" a.txt    b.txt   ", {"a.txt", "b.txt"}, {}},
        {" /u -cd readme.txt", {"readme.txt"}, {"/U", "-CD"}},
        {" *.TXT\t/U", {"*.TXT\t/U"}, {}},
        {" \"MY FILE\"", {"\"MY", "FILE\""}, {}},
        {" A-B.TXT /CDX /DYQ", {"A-B.TXT"}, {"/CDX", "/DYQ"}},
        {"/N *.c", {"*.c"}, {"/N"}},
        {" x /a y -Z", {"x", "y"}, {"/A", "-Z"}},
    };
    for (const auto &c : cases) {
        fresh();
        EXPECT_EQ(tokenize(c.tail), -1) << c.tail;
        EXPECT_EQ(specsRaw(), c.specs) << c.tail;
        EXPECT_EQ(optionSlots(), c.options) << c.tail;
    }
}

// A host that delimits its words (the shell's arguments, cmd's quotes):
// one word is one token at most, its blanks belong to the name; inside a
// word the first character still decides the kind, as on DOS.
TEST(Tokenizer, OneWordIsOneName) {
    struct WordCase {
        std::vector<std::string> words;
        std::vector<std::string> specs;
        std::vector<std::string> options;
    };
    // Blanks at the front, in the middle or at the end of a word stay in the name, unlike in a
    // plain tail. An empty word shows up in neither list, and "*.txt/n" is a name because its
    // first character is no switch character.
    const WordCase cases[] = {
        {{"old report.txt", "/dy"}, {"old report.txt"}, {"/DY"}},
        {{"My Documents\\*.doc"}, {"My Documents\\*.doc"}, {}},
        {{" lead", "trail ", "a  b"}, {" lead", "trail ", "a  b"}, {}},
        {{"", "*.c", ""}, {"*.c"}, {}},
        {{"-n", "A-B.TXT", "*.txt/n"}, {"A-B.TXT", "*.txt/n"}, {"-N"}},
        {{"*.TXT\t/U"}, {"*.TXT\t/U"}, {}},
    };
    for (const auto &c : cases) {
        fresh();
        scripted::setCommandWords(c.words);
        EXPECT_EQ(scripted::runRoutine(tokenizeFresh), -1);
        EXPECT_EQ(specsRaw(), c.specs) << c.words.size();
        EXPECT_EQ(optionSlots(), c.options) << c.words.size();
    }
    // An option word with a blank in it is one option, and no valid one.
    fresh();
    // The exit code 1 comes from the tokenizer alone, so the check of an option's form happens
    // there and not in resolveOptions.
    scripted::setCommandWords({"*.c", "/n /u"});
    EXPECT_EQ(scripted::runRoutine(tokenizeFresh), 1);
    EXPECT_NE(scripted::transcript().find("Invalid Option : /N /U\n"), std::string::npos) << scripted::transcript();
}

TEST(Tokenizer, OptionForms) {
    // Letters behind a complete /CD, /C1 or /DY are accepted, so /CDX and /DYQ pass. /C needs its
    // D or 1, /D takes nothing but Y next, and a one-letter switch takes nothing more, so /AB
    // fails.
    const std::pair<const char *, bool> cases[] = {
        {"/A", true},   {"-B", true},    {"/F", true},  {"/I", true},   {"/K", true},  {"/L", true},
        {"/N", true},   {"/P", true},    {"/U", true},  {"/Z", true},   {"/CD", true}, {"/C1", true},
        {"-CDX", true}, {"/C1X", true},  {"/D", true},  {"/DY", true},  {"/DYQ", true}, {"/C", false},
        {"/DX", false}, {"/X", false},   {"/Q", false}, {"/", false},   {"-", false},  {"//A", false},
        {"--A", false}, {"/U/N", false}, {"/AB", false}, {"/CX", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isValidOption(textOf(c.first)), c.second) << c.first;
}

TEST(Tokenizer, InvalidOptionScreenAndExitCode) {
    fresh();
    // Both options are invalid, but only the first is named. The command line is repeated as
    // typed, while the option appears in its stored upper case.
    EXPECT_EQ(runTail("*.txt /x /y"), 1);
    const std::string &t = scripted::transcript();
    EXPECT_NE(t.find("\nCommand Line   :  *.txt /x /y\n\nInvalid Option : /X\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("/Y\n"), std::string::npos);
    // The message is in the transcript only: standard output stays empty and no file is created,
    // so a redirected report gets nothing of it.
    EXPECT_EQ(scripted::stdoutText(), "");
    EXPECT_EQ(scripted::callsStarting("create").size(), 0u);
    EXPECT_EQ(scripted::cursorShape(), 0x0607); // given back
}

// DOS has no host paths: an option that looks like one gets no hint there.
TEST(Tokenizer, NoPathHintUnderDos) {
    DOS_LIMITS_ONLY();
    fresh();
    EXPECT_EQ(runTail("/usr/include/*.h"), 1);
    const std::string &t = scripted::transcript();
    EXPECT_NE(t.find("\nInvalid Option : /USR/INCLUDE/*.H\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("To search"), std::string::npos) << t;
}

TEST(Tokenizer, InvalidTokensAreNamedWhole) {
    // The token is shown uncut: "/U/N" is not split into two valid switches, and a lone "/" or "-"
    // is an option without a letter, not a name.
    for (const char *token : {"/", "-", "/U/N", "/c"}) {
        fresh();
        EXPECT_EQ(runTail(std::string("a ") + token), 1);
        std::string stored = token;
        // The expected text is put in upper case by hand, as the table stores it: 'c' (99) less 32
        // is 'C' (67).
        for (char &c : stored)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        std::string expected = "Invalid Option : " + stored;
        EXPECT_NE(scripted::transcript().find(expected + "\n"), std::string::npos) << token;
    }
}

TEST(Tokenizer, MoreThan22OfAKindEndsWithAMessage) {
    std::string specs, options;
    // 23 of each, one more than fits. The options get an "x" in front below, so that their line
    // has a file name and the count is its only fault.
    for (int i = 0; i < 23; ++i) {
        specs += " f" + std::to_string(i);
        options += " /U";
    }
    struct {
        std::string tail;
        const char *message;
    } cases[] = {
        {specs, "Too many file names on the command line: at most 22; nothing was searched.\n"},
        {"x" + options, "Too many options on the command line: at most 22; nothing was searched.\n"},
    };
    for (const auto &c : cases) {
        fresh();
        EXPECT_EQ(runTail(c.tail), 1);
        EXPECT_NE(scripted::transcript().find(c.message), std::string::npos) << scripted::transcript();
        // As the message says: no search, no report.
        EXPECT_EQ(scripted::callsStarting("findfirst").size(), 0u);
        EXPECT_EQ(scripted::stdoutText(), "");
    }
    // Exactly 22 of each are fine.
    fresh();
    // Cuts the last name, " f22", together with its blank, which leaves f0 to f21.
    specs.erase(specs.rfind(' '));
    EXPECT_EQ(tokenize(specs), -1);
    EXPECT_EQ(specsRaw().size(), 22u);
}

// A command tail, a VESKO value and the option slots expected once the value is appended.
struct EnvCase {
    std::string tail;
    std::string env;
    std::vector<std::string> options;
};

TEST(EnvironmentDefaults, AppendedBehindTheCommandLine) {
    std::string twenty;
    std::vector<std::string> twentySlots;
    for (int i = 0; i < 20; ++i) {
        twenty += " /U";
        twentySlots.push_back("/U");
    }
    std::vector<std::string> plusTwo = twentySlots;
    plusTwo.push_back("/A");
    plusTwo.push_back("/B");
    // The value is cut at each single blank, so a leading or doubled blank leaves an empty slot.
    // Its words are not checked as typed options are: "*.TXT" and "/X" are both stored. With 20
    // options typed there is room for two more, so /A and /B go in and the other three are
    // dropped.
    const EnvCase cases[] = {
        {" x /a /b", "/u /n", {"/A", "/B", "/U", "/N"}},
        {" x /a", "/u  /n", {"/A", "/U", "", "/N"}},
        {" x /a", " /u", {"/A", "", "/U"}},
        {" x /a", "/u ", {"/A", "/U"}},
        {" x", "*.TXT /x", {"*.TXT", "/X"}},
        {" x" + twenty, "/a /b /c /d /e", plusTwo},
        {" x /a", "", {"/A"}},
    };
    for (const auto &c : cases) {
        fresh();
        // An empty value means the variable is not set at all in this case.
        if (!c.env.empty())
            scripted::setEnv("VESKO", c.env);
        scripted::setCommandTail(c.tail);
        scripted::runRoutine([] {
            // The tables outlive a case, so they are cleared first. The command line must be split
            // before the defaults are loaded, since those go in behind the options already there.
            clearTables();
            tokenizeCommandLine(commandLine, specTable, optionTable);
            loadEnvOptions(optionTable);
        });
        EXPECT_EQ(optionSlots(), c.options) << c.tail << " | " << c.env;
    }
}

TEST(EnvironmentDefaults, NothingAppendedBehind22Options) {
    std::string full;
    for (int i = 0; i < 22; ++i)
        full += " /U";
    fresh();
    scripted::setEnv("VESKO", "/A");
    scripted::setCommandTail(" x" + full);
    scripted::runRoutine([] {
        clearTables();
        tokenizeCommandLine(commandLine, specTable, optionTable);
        loadEnvOptions(optionTable);
    });
    // Reads the slots directly: an /A written over any of them would show up here.
    for (auto &o : optionTable)
        EXPECT_EQ(std::string(o.text, o.length), "/U");
}

// Which switches a command line and a VESKO value turn on.
struct SwitchCase {
    std::string tail;
    std::string env;
    std::string on; // letters of the switches that must be on, in field order
    // The page state expected from pageStart: 1 and 50 when paging was asked for, 0 and 0 when it
    // returned without touching the record.
    int16_t rowCount;
    int16_t rowLimit;
};

// One letter for each switch that is on, in the order of the list below and not as typed: "/f /z
// /n /k" gives "FZNK", and "/L /A" gives "AL". /CD shows as E, /C1 as 1 and /DY as Y.
std::string switchesOn() {
    const RunOptions &o = runOptions;
    std::string s;
    const std::pair<bool, char> fields[] = {
        {o.upperCase, 'U'},  {o.allDrives, 'A'},   {o.includeDirs, 'F'}, {o.usePath, 'P'},
        {o.archiveOnly, 'Z'}, {o.ignoreEnv, 'I'},  {o.namesOnly, 'N'},   {o.pageBreak, 'B'},
        {o.logToFile, 'L'},  {o.chdirEach, 'E'},   {o.chdirFirst, '1'},  {o.compressedOnly, 'K'},
        {o.deleteAsk, 'D'},  {o.deleteNoAsk, 'Y'},
    };
    for (auto &f : fields)
        if (f.first)
            s += f.second;
    return s;
}

TEST(OptionResolution, ParityAndPrecedence) {
    std::string u21;
    for (int i = 0; i < 21; ++i)
        u21 += " /U";
    // A repeated switch toggles: two /U are off, three or 21 are on, and one typed with one from
    // VESKO cancel out. A -U beside a /U does not cancel it. A typed /I keeps the VESKO value out,
    // but two cancel and let it in; /I inside the value has no effect. /D wins over /DY, /A over
    // /P and /C1 over /CD. /L turns paging off; with /D or /DY the B switch is off, yet the page
    // still starts at 1 of 50. /CDX and /DYQ are valid but switch nothing on.
    const SwitchCase cases[] = {
        {" x", "", "", 0, 0},
        {" x /U /U", "", "", 0, 0},
        {" x /U /U /U", "", "U", 0, 0},
        {" x" + u21, "", "U", 0, 0},
        {" x -U /U", "", "U", 0, 0},
        {" x /U", "/U", "", 0, 0},
        {" x /U", "-U", "U", 0, 0},
        {" x /I", "/U", "I", 0, 0},
        {" x /I /I", "/U", "U", 0, 0},
        {" x", "/I /U", "U", 0, 0},
        {" x /D /DY", "", "D", 0, 0},
        {" x /DY", "", "Y", 0, 0},
        {" x /A /P", "", "A", 0, 0},
        {" x /P", "", "P", 0, 0},
        {" x /C1 /CD", "", "1", 0, 0},
        {" x /CD", "", "E", 0, 0},
        {" x /B", "", "B", 1, 50},
        {" x /B /L", "", "L", 0, 0},
        {" x /B /D", "", "D", 1, 50},
        {" x /B /DY", "", "Y", 1, 50},
        {" x /CDX /DYQ", "", "", 0, 0},
        {" x /f /z /n /k", "", "FZNK", 0, 0},
        {" x", "/L /A", "AL", 0, 0},
    };
    for (const auto &c : cases) {
        fresh();
        if (!c.env.empty())
            scripted::setEnv("VESKO", c.env);
        scripted::setCommandTail(c.tail);
        EXPECT_EQ(scripted::runRoutine([] {
                      clearTables();
                      tokenizeCommandLine(commandLine, specTable, optionTable);
                      // resolveOptions brings in the VESKO value itself, so loadEnvOptions is not
                      // called here. pageStart must come after it, since it reads the resolved
                      // pagingAsked.
                      resolveOptions(optionTable, runOptions);
                      pageStart(pageState, runOptions);
                  }),
                  -1);
        EXPECT_EQ(switchesOn(), c.on) << c.tail << " | " << c.env;
        EXPECT_EQ(pageState.rowCount, c.rowCount) << c.tail;
        EXPECT_EQ(pageState.rowLimit, c.rowLimit) << c.tail;
    }
}

} // namespace
