// The scripted platform's machine: the in-memory file system, the screen's
// cells, the keys and the record of calls, shared by the platform files and
// the test API.
#ifndef VESKO_PLATFORM_SCRIPTED_WORLD_H
#define VESKO_PLATFORM_SCRIPTED_WORLD_H

#include <csetjmp>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/heldpatterns.h"
#include "platform/platform.h"

namespace world {

struct Node {
    std::string name;
    uint8_t attr = 0;
    uint32_t time = 0;
    uint32_t dotDotTime = 0;
    bool dotDotTimeSet = false;
    FileSize size = 0;
    std::string content;
    int parent = -1;
    bool deleted = false;
    std::vector<int> children;
};

struct Drive {
    int root = -1;
    FileSize size = 0;
    FileSize free = 0;
    std::string label;
    std::string current = "\\";
};

struct OpenFile {
    int node = -1;
    size_t position = 0;
    bool writing = false;
};

struct Failure {
    int after = 0;
    IoStatus code = 0;
    uint8_t endCode = 0; // with kIoEndAsked: the exit code of the end the host asks for
};

struct Cell {
    char ch = ' ';
    uint8_t colour = 7;
};

struct Machine {
    std::vector<std::unique_ptr<Node>> nodes;
    std::map<char, Drive> drives;
    char currentDrive = 'C';
    std::string tail;
    bool wordsGiven = false; // the host delimits the words, as Linux's arguments
    std::vector<std::string> words;
    std::map<std::string, std::string> env;
    std::deque<uint8_t> keys;
    std::deque<uint8_t> answers;
    int stopsAtWaits = 0; // waits broken by a stop and a continue, still to come
    std::map<std::string, Failure> failures;
    uint8_t endAsked = 0; // an end the host asks for, not yet taken by the core
    std::map<int, OpenFile> files;
    int nextHandle = 5;
    std::string stdoutBuffer;
    std::vector<std::string> calls;
    std::string transcript;
    // The screen.
    uint16_t rows = 25;
    bool noScreen = false;
    bool stdoutOnScreen = false;
    std::vector<Cell> cells;
    uint16_t row = 0, column = 0;
    // The console's line being written: its columns, and the rows a wrapped
    // line took below the cursor's row after a carriage return.
    uint16_t lineColumns = 0, rowsBelow = 0;
    uint8_t colour = 7;
    uint16_t shape = 0x0607;
    jmp_buf exitPoint;
    int exitCode = -1;
    std::map<int, uint8_t> attrBeforeChange;
    SkipCounts skipped = {};
    std::set<int> unreadable;    // directories whose search fails as on a host that may not read them
    std::set<int> unreadableMet; // those a search has met
    std::set<std::string> tooLongMet;
    uint16_t hostPathExtra = 0; // what a host's mapped root would add to every DOS path
    HeldPatterns patterns;      // the compiled patterns of the run's searches (long names)
};

extern Machine machine;
constexpr uint16_t kColumns = 80;

std::string upper(std::string s);
std::string str(TextView v);
bool failing(const std::string &operation, IoStatus &code);
void record(const std::string &line);
int newNode(const std::string &name, uint8_t attr, uint32_t time, FileSize size, int parent);
Node &nodeAt(int id);
int childNamed(int dir, const std::string &name);
bool isRoot(int id);

// Splits "D:\A\B" into the drive letter and the rest.
char splitDrive(std::string &path);

// A directory by DOS rules: absolute or relative to the drive's current one.
int resolveDir(std::string path);

// A node by its full path (drive, directories, name).
int resolveNode(const std::string &path);
std::string absolutePath(int id);

// The screen: its rows, a line feed that scrolls at the bottom, one
// character at the cursor (written to the transcript too), and the start of
// a console line (which a carriage return goes back to).
uint16_t simulatedRows();
void scrollUp();
void newLine();
void putChar(char c);
void startConsoleLine();

} // namespace world

#endif
