// The test API of the scripted platform: building its world, running the
// core in it, reading back what the run did.
#include "platform/scripted/scripted.h"

#include <csetjmp>
#include <stdexcept>
#include <string>
#include <vector>

// The test API runs the core in-process: each run starts from a fresh state.
#include "common/run_end.h"
#include "common/screen.h"
#include "platform/platform.h"
#include "platform/scripted/world.h"

using namespace world;

namespace scripted {

// Node ids are indexes into machine.nodes, so whatever holds them (drive roots, open files, the
// unreadable set) has to be emptied with it. No drive is left afterwards: addDrive must come
// before any path can resolve.
void reset() {
    machine.nodes.clear();
    dropHeldPatterns(machine.patterns);
    machine.drives.clear();
    machine.currentDrive = 'C';
    machine.tail.clear();
    machine.wordsGiven = false;
    machine.words.clear();
    machine.env.clear();
    machine.keys.clear();
    machine.answers.clear();
    machine.stopsAtWaits = 0;
    machine.failures.clear();
    machine.endAsked = 0;
    machine.files.clear();
    machine.nextHandle = 5;
    machine.stdoutBuffer.clear();
    machine.calls.clear();
    machine.transcript.clear();
    machine.rows = 25;
    machine.noScreen = false;
    machine.stdoutOnScreen = false;
    machine.cells.assign(static_cast<size_t>(25) * kColumns, Cell());
    machine.row = machine.column = 0;
    machine.lineColumns = machine.rowsBelow = 0;
    machine.colour = 7;
    machine.shape = 0x0607;
    machine.exitCode = -1;
    machine.attrBeforeChange.clear();
    machine.skipped = SkipCounts{};
    machine.unreadable.clear();
    machine.unreadableMet.clear();
    machine.tooLongMet.clear();
    machine.hostPathExtra = 0;
}

// The root node has no parent (-1), which is what isRoot tests. The whole entry is replaced, so
// setVolumeLabel and setCurrentDir have to come after this call.
void addDrive(char letter, FileSize size, FileSize free) {
    Drive d;
    d.root = newNode("", kAttrDirectory, 0, 0, -1);
    d.size = size;
    d.free = free;
    machine.drives[upperAscii(letter)] = d;
}

void setVolumeLabel(char letter, const std::string &label) { machine.drives[upperAscii(letter)].label = label; }

// Cuts after the last backslash: "C:\A\B" gives the name "B" and resolves "C:\A\". Without a
// backslash, npos + 1 wraps to 0: the whole path is the name, and the parent is the current
// directory of the current drive.
static int parentFor(const std::string &path, std::string &name) {
    size_t cut = path.find_last_of('\\');
    name = path.substr(cut + 1);
    return resolveDir(path.substr(0, cut + 1));
}

// Parents are not created on the way, so a tree is built from the top down. The directory bit is
// added whatever attr says, because resolveDir refuses to descend without it.
void addDir(const std::string &path, uint8_t attr, uint32_t time) {
    std::string name;
    int parent = parentFor(path, name);
    if (parent < 0)
        throw std::runtime_error("no parent for " + path);
    newNode(name, static_cast<uint8_t>(attr | kAttrDirectory), time, 0, parent);
}

void addFile(const std::string &path, FileSize size, uint8_t attr, uint32_t time, const std::string &content) {
    std::string name;
    int parent = parentFor(path, name);
    if (parent < 0)
        throw std::runtime_error("no parent for " + path);
    // The size is stored as given, not taken from the content, so the two may differ.
    int id = newNode(name, attr, time, size, parent);
    nodeAt(id).content = content;
}

void setDotDotTime(const std::string &path, uint32_t time) {
    int node = resolveNode(path);
    if (node < 0)
        throw std::runtime_error("no directory " + path);
    nodeAt(node).dotDotTime = time;
    nodeAt(node).dotDotTimeSet = true;
}

void setUnreadable(const std::string &path) {
    int node = resolveNode(path);
    if (node < 0)
        throw std::runtime_error("no directory " + path);
    machine.unreadable.insert(node);
}

void addSkipped(SkipKind kind, uint32_t count) { machine.skipped.count[kind] += count; }

void setHostPathExtra(uint16_t extra) { machine.hostPathExtra = extra; }

bool exists(const std::string &path) { return resolveNode(path) >= 0; }

// A missing node gives 0, just like a file without attributes; exists tells them apart.
uint8_t attrOf(const std::string &path) {
    int node = resolveNode(path);
    return node < 0 ? 0 : nodeAt(node).attr;
}

// Packs the date into the high word and the time into the low one, so that later times compare
// greater. 2024-03-15 14:30:45 gives 0x586F and 0x73D6, together 0x586F73D6; the odd second is
// lost to the halving. Years start at 1980, and nothing is range-checked here.
uint32_t dosTime(int year, int month, int day, int hour, int min, int sec) {
    uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    uint32_t time = static_cast<uint32_t>((hour << 11) | (min << 5) | (sec / 2));
    return (date << 16) | time;
}

void setCurrentDrive(char letter) { machine.currentDrive = upperAscii(letter); }
void setCurrentDir(char letter, const std::string &dir) { machine.drives[upperAscii(letter)].current = dir; }
char currentDrive() { return machine.currentDrive; }
std::string currentDir(char letter) { return machine.drives[upperAscii(letter)].current; }

void setCommandTail(const std::string &tail) { machine.tail = tail; }

// Keeps the words apart and also joins them into a tail, each after a space: "/S" and "A" become "
// /S A". A space inside a word stays distinguishable only in machine.words.
void setCommandWords(const std::vector<std::string> &words) {
    machine.wordsGiven = true;
    machine.words = words;
    machine.tail.clear();
    for (const std::string &word : words)
        machine.tail += " " + word;
}
void setEnv(const std::string &name, const std::string &value) { machine.env[name] = value; }

void pushKeys(const std::vector<uint8_t> &codes) { machine.keys.insert(machine.keys.end(), codes.begin(), codes.end()); }
void pushText(const std::string &codes) {
    for (char c : codes)
        machine.keys.push_back(static_cast<uint8_t>(c));
}
void answerKeys(const std::vector<uint8_t> &codes) {
    machine.answers.insert(machine.answers.end(), codes.begin(), codes.end());
}
void answerText(const std::string &codes) {
    for (char c : codes)
        machine.answers.push_back(static_cast<uint8_t>(c));
}
void stopAtNextWait() { ++machine.stopsAtWaits; }

size_t keysLeft() { return machine.keys.size() + machine.answers.size(); }

// Zero rows means no screen, yet the cells are still laid out for 25 rows so that indexing keeps
// working. The cells are blanked and the cursor goes home, since cells must always match rows
// times kColumns.
void setScreenRows(uint16_t rows) {
    machine.noScreen = rows == 0;
    machine.rows = rows ? rows : 25;
    machine.cells.assign(static_cast<size_t>(machine.rows) * kColumns, Cell());
    machine.row = machine.column = 0;
    machine.lineColumns = machine.rowsBelow = 0;
}

void setStdoutOnScreen(bool onScreen) { machine.stdoutOnScreen = onScreen; }

// `after` is the number of calls let through first: 0 fails the next one, 2 the third. An
// operation holds one entry, so a later failCall or endAskedAt for it replaces the earlier.
void failCall(const std::string &operation, IoStatus code, int after) { machine.failures[operation] = Failure{after, code}; }

void endAskedAt(const std::string &operation, uint8_t code, int after) {
    machine.failures[operation] = Failure{after, kIoEndAsked, code};
}

int run() {
    machine.exitCode = -1;
    // setjmp returns 0 on the direct call; a longjmp to exitPoint comes back here with another
    // value and skips runMain. The code is read from the machine, not from a local, so it survives
    // the jump. It stays -1 if nothing set it. The jump is valid only while this function is
    // active.
    if (setjmp(machine.exitPoint) == 0)
        runMain();
    return machine.exitCode;
}

// The parts of a run that a routine run outside runMain works on, as the
// run zeroes them for itself.
static ScreenState routineScreen;
static RunEnd routineEnd;

// Both states are cleared and attached before the routine starts, so nothing carries over from an
// earlier routine. The exit works as in run.
int runRoutine(void (*routine)()) {
    routineScreen = ScreenState();
    routineEnd = RunEnd();
    screenAttach(routineScreen);
    runEndAttach(routineEnd);
    machine.exitCode = -1;
    if (setjmp(machine.exitPoint) == 0)
        routine();
    return machine.exitCode;
}

std::string stdoutText() { return machine.stdoutBuffer; }

// A missing file and an empty one both give an empty string.
std::string fileText(const std::string &path) {
    int node = resolveNode(path);
    return node < 0 ? std::string() : nodeAt(node).content;
}

const std::vector<std::string> &calls() { return machine.calls; }

std::vector<std::string> callsStarting(const std::string &prefix) {
    std::vector<std::string> out;
    for (const std::string &c : machine.calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

const std::string &transcript() { return machine.transcript; }

std::vector<std::string> screenLines() {
    std::vector<std::string> lines;
    for (uint16_t r = 0; r < simulatedRows(); ++r) {
        std::string line;
        for (uint16_t c = 0; c < kColumns; ++c)
            line += machine.cells[r * kColumns + c].ch;
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
        // is erased. The row still gets its empty entry.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

// Rows and columns count from 1 here but from 0 in the cells: row 2, column 3 is cell 80 + 2 = 82.
uint8_t colourAt(uint16_t row, uint16_t column) { return machine.cells[(row - 1) * kColumns + (column - 1)].colour; }
uint16_t cursorRow() { return static_cast<uint16_t>(machine.row + 1); }
uint16_t cursorShape() { return machine.shape; }
// Has to stay equal to the shape that reset gives the machine.
uint16_t savedShapeAtStart() { return 0x0607; }

} // namespace scripted
