// The scripted platform's machine: file system, keyboard, screen and the
// record of calls, behind the platform interface.
#include "platform/scripted/scripted.h"

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "common/state.h"
#include "platform/text.h"
#include "platform/platform.h"
#include "platform/namematch.h"

namespace {

// Simulates a DOS machine in one global object, so that platform and console calls work on memory,
// and gives tests the functions to prepare and inspect it. A test resets the machine, adds drives,
// then directories before their contents, queues keys and failures, and starts a run that
// platformExit ends by a jump. Files are nodes known by their index, which resolveDir and
// resolveNode find from paths, while a search keeps its position in the caller's entry. Console
// output goes to a grid of cells and to a transcript, and many calls leave a line in the record.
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

// A drive's tree hangs from its root node. The current directory is kept as text without the drive
// letter and starts with a backslash, because resolveDir puts it in front of relative paths.
struct Drive {
    int root = -1;
    FileSize size = 0;
    FileSize free = 0;
    std::string label;
    std::string current = "\\";
};

// What a handle stands for. The position serves reads only, since writes append to the content; a
// handle from platformOpenEntry has `writing` false and is refused by platformWrite.
struct OpenFile {
    int node = -1;
    size_t position = 0;
    bool writing = false;
};

// A failure planned for one operation: `after` calls still pass, then one call returns `code`.
struct Failure {
    int after = 0;
    IoStatus code = 0;
};

struct Cell {
    char ch = ' ';
    uint8_t colour = 7;
};

// Everything a run can see or change. Node numbers are indexes into `nodes`, so entries are never
// taken out of it before a reset.
struct Machine {
    std::vector<std::unique_ptr<Node>> nodes;
    std::map<char, Drive> drives;
    char currentDrive = 'C';
    std::string tail;
    std::map<std::string, std::string> env;
    // Keys typed ahead, which consoleKeyWaiting reports; `answers` are not reported there and are
    // used only when a read finds no typed key.
    std::deque<uint8_t> keys;
    std::deque<uint8_t> answers;
    int stopsAtWaits = 0; // waits broken by a stop and a continue, still to come
    std::map<std::string, Failure> failures;
    std::map<int, OpenFile> files;
    // Counts up without reusing numbers between resets, and stays clear of 1, which is standard
    // output.
    int nextHandle = 5;
    std::string stdoutBuffer;
    std::vector<std::string> calls;
    std::string transcript;
    // The screen.
    uint16_t rows = 25;
    bool noScreen = false;
    bool stdoutOnScreen = false;
    // Rows one after another, kColumns cells each. Empty until reset or setScreenRows sizes it, so
    // one of them must come before any output to the screen.
    std::vector<Cell> cells;
    // The cursor, counted from 0; the console interface counts from 1 and converts.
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
};

Machine machine;
const uint16_t kColumns = 80;

std::string upper(std::string s) {
    for (char &c : s)
        c = upperAscii(c);
    return s;
}

std::string str(TextView v) { return std::string(v.data, v.length); }

// Tells whether this call of the operation has to fail. With `after` 2, the first two calls lower
// the count and pass, the third gets the code, and the plan is then erased, so the fourth passes
// again. `code` is set only when the result is true.
bool failing(const std::string &operation, IoStatus &code) {
    auto it = machine.failures.find(operation);
    if (it == machine.failures.end())
        return false;
    if (it->second.after-- > 0)
        return false;
    code = it->second.code;
    machine.failures.erase(it);
    return true;
}

void record(const std::string &line) { machine.calls.push_back(line); }

// ---- File system --------------------------------------------------------

int newNode(const std::string &name, uint8_t attr, uint32_t time, FileSize size, int parent) {
    // Each node is allocated by itself, so a Node reference stays valid when the vector grows.
    auto node = std::make_unique<Node>();
    node->name = name;
    node->attr = attr;
    node->time = time;
    node->size = size;
    node->parent = parent;
    machine.nodes.push_back(std::move(node));
    int id = static_cast<int>(machine.nodes.size() - 1);
    // A parent of -1 makes a root, which no directory lists; it is reached only through its drive.
    if (parent >= 0)
        machine.nodes[parent]->children.push_back(id);
    return id;
}

Node &nodeAt(int id) { return *machine.nodes[id]; }

// Finds a child without regard to case and passes over deleted ones, so a name can be created
// again after its deletion. Returns -1 when there is none.
int childNamed(int dir, const std::string &name) {
    for (int child : nodeAt(dir).children)
        if (!nodeAt(child).deleted && upper(nodeAt(child).name) == upper(name))
            return child;
    return -1;
}

bool isRoot(int id) { return nodeAt(id).parent < 0; }

// Splits "D:\A\B" into the drive letter and the rest.
char splitDrive(std::string &path) {
    // The prefix is cut from the caller's string: "d:\A" becomes "\A" and gives 'D'. Without a
    // prefix the string stays whole and the current drive is the answer.
    if (path.size() >= 2 && path[1] == ':') {
        char letter = upperAscii(path[0]);
        path = path.substr(2);
        return letter;
    }
    return machine.currentDrive;
}

// A directory by DOS rules: absolute or relative to the drive's current one.
int resolveDir(std::string path) {
    char letter = splitDrive(path);
    auto drive = machine.drives.find(letter);
    if (drive == machine.drives.end())
        return -1;
    // With the current directory "\A", "SUB" becomes "\A\SUB". At the root it becomes "\\SUB",
    // whose empty part the loop skips.
    std::string full = (!path.empty() && path[0] == '\\') ? path : drive->second.current + "\\" + path;
    int at = drive->second.root;
    size_t start = 0;
    while (start <= full.size()) {
        size_t end = full.find('\\', start);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // Going above the root is an error here; the path does not simply stay at the root.
            if (isRoot(at))
                return -1;
            at = nodeAt(at).parent;
            continue;
        }
        int child = childNamed(at, part);
        // A file in the middle or at the end of the path fails as a missing directory does.
        if (child < 0 || !(nodeAt(child).attr & kAttrDirectory))
            return -1;
        at = child;
    }
    return at;
}

// A node by its full path (drive, directories, name).
int resolveNode(const std::string &path) {
    std::string p = path;
    size_t cut = p.find_last_of("\\:");
    // The separator stays with the directory, so "C:\F" splits into "C:\" and "F", and "C:F" into
    // "C:" and "F", which is looked up in the current directory of C.
    std::string dir = cut == std::string::npos ? "" : p.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    int parent = resolveDir(dir);
    if (parent < 0)
        return -1;
    // A path that ends in a separator, or an empty one, means the directory itself.
    if (name.empty())
        return parent;
    return childNamed(parent, name);
}

// Climbs from the node to its root, putting each name in front. The result has no drive letter,
// and the root gives "\".
std::string absolutePath(int id) {
    std::string path;
    while (!isRoot(id)) {
        path = "\\" + nodeAt(id).name + path;
        id = nodeAt(id).parent;
    }
    return path.empty() ? "\\" : path;
}

// ---- Search ---------------------------------------------------------------

// The state the DOS find record carries in its reserved bytes.
struct __attribute__((packed)) SearchState {
    int32_t dir;
    // The next place to look at in the listing of entryAt, counted over its head entries and all
    // children, deleted ones included.
    int32_t index;
    // DOS limits: the 8.3 pattern as two blank-padded fields; long names:
    // the serial of the pattern kept by the long-name matcher.
    char pattern[kLongNames ? sizeof(uint32_t) : 11];
    uint8_t mask;
    uint8_t valid;
};
// The state is copied as bytes into the caller's entry, so it must not outgrow the room there.
static_assert(sizeof(SearchState) <= sizeof(FindState), "search state fits the reserved bytes");

// The virtual listing of a directory: the dots or the label, then children.
bool entryAt(int dir, int index, DirEntry &entry, std::string &name) {
    Node &d = nodeAt(dir);
    std::vector<std::pair<std::string, int>> head;
    if (!isRoot(dir)) {
        head.push_back({".", dir});
        head.push_back({"..", dir});
    } else {
        for (auto &drive : machine.drives)
            if (drive.second.root == dir && !drive.second.label.empty())
                head.push_back({drive.second.label, -2});
    }
    if (index < static_cast<int>(head.size())) {
        name = head[index].first;
        entry.attr = head[index].second == -2 ? kAttrVolume : kAttrDirectory;
        // Index 1 below a root is "..", the only entry that can show a time set apart by
        // setDotDotTime.
        entry.time = (index == 1 && !isRoot(dir) && d.dotDotTimeSet) ? d.dotDotTime : d.time;
        entry.size = 0;
        return true;
    }
    size_t child = static_cast<size_t>(index) - head.size();
    if (child >= d.children.size())
        return false;
    Node &n = nodeAt(d.children[child]);
    // A deleted child still takes up its index and is returned with an empty name, which the
    // caller skips. Deleting a file during a search therefore does not shift the entries that
    // follow.
    if (n.deleted) {
        name.clear();
        return true;
    }
    name = n.name;
    entry.attr = n.attr;
    entry.time = n.time;
    entry.size = (n.attr & kAttrDirectory) ? 0 : n.size;
    return true;
}

// An entry is left out if it has a special bit that the mask lacks: a hidden file needs the hidden
// bit in the mask, and a hidden directory needs both bits. Read-only and archive bits never leave
// an entry out.
bool admitted(uint8_t attr, uint8_t mask) {
    uint8_t special = attr & (kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolume);
    return (special & ~mask) == 0;
}

// Moves the search in the entry on to its next match; both find calls end here. It works on a copy
// of the state and writes it back on a match and at the end.
bool advance(DirEntry &entry) {
    SearchState s;
    std::memcpy(&s, &entry.state, sizeof s);
    if (!s.valid)
        return false;
    DosFields fields;
    // The same bytes are read both as fields and as a serial; kLongNames decides which of the two
    // is used below.
    std::memcpy(fields.text, s.pattern, sizeof s.pattern);
    uint32_t serial;
    std::memcpy(&serial, s.pattern, sizeof serial);
    const NamePattern *pattern = kLongNames ? keptPattern(serial) : nullptr;
    std::string name;
    while ((!kLongNames || pattern != nullptr) && entryAt(s.dir, s.index, entry, name)) {
        // Counted before the tests, so that a skipped entry is not met again and the next call
        // starts behind the match.
        ++s.index;
        if (name.empty() || !admitted(entry.attr, s.mask))
            continue;
        TextView shown{name.data(), static_cast<uint16_t>(name.size()), false};
        if (kLongNames ? !namePatternMatches(*pattern, shown) : !dosNameMatches(fields, shown))
            continue;
        entry.name.assign(TextView{name.data(), static_cast<uint16_t>(name.size()), false});
        std::memcpy(&entry.state, &s, sizeof s);
        return true;
    }
    // An ended search stays ended: later calls return at the check of `valid`, even if files have
    // been added since.
    s.valid = 0;
    std::memcpy(&entry.state, &s, sizeof s);
    return false;
}

// ---- Screen ---------------------------------------------------------------

uint16_t simulatedRows() { return machine.rows ? machine.rows : 25; }

void scrollUp() {
    // Each row moves up by one, and the last is filled with blanks in the default colour.
    std::copy(machine.cells.begin() + kColumns, machine.cells.end(), machine.cells.begin());
    std::fill(machine.cells.end() - kColumns, machine.cells.end(), Cell());
}

void newLine() {
    machine.column = 0;
    // On the last row the text moves and the cursor row stays.
    if (machine.row + 1 >= simulatedRows())
        scrollUp();
    else
        ++machine.row;
}

void putChar(char c) {
    if (c == '\r') {
        machine.column = 0;
        machine.transcript += "\r";
        return;
    }
    // The cell is written before the cursor moves, so `column` must be below kColumns on entry;
    // the wrap below sees to that.
    machine.cells[machine.row * kColumns + machine.column] = Cell{c, machine.colour};
    machine.transcript += c;
    // A full row wraps at once. The transcript gets no line feed for it, so wrapped text can be
    // told from an ended line.
    if (++machine.column == kColumns)
        newLine();
}

void startConsoleLine() { machine.lineColumns = machine.rowsBelow = 0; }

// The console's carriage return goes back to the column 1 of the row its
// line began on, as the real consoles do with a line that wrapped.
void consoleReturn() {
    uint16_t up = machine.lineColumns / kColumns; // the cursor wraps as soon as a row is full
    // A line of 170 characters begun on row 5 leaves the cursor on row 7, and 170 / 80 = 2 leads
    // back to row 5. If scrolling has moved the start off the screen, row 0 is taken.
    machine.row = static_cast<uint16_t>(machine.row > up ? machine.row - up : 0);
    // The largest count is kept, so a shorter text written over the line does not forget rows that
    // consoleClearToEol must still blank.
    if (up > machine.rowsBelow)
        machine.rowsBelow = up;
    machine.lineColumns = 0;
    putChar('\r');
}

// Console calls ask this after doing their work, so a planned "console" failure changes the result
// but not what was drawn.
IoStatus consoleFailure() {
    IoStatus code;
    return failing("console", code) ? code : kIoOk;
}

} // namespace

// ---- The platform interface -------------------------------------------------

void platformCommandTail(Text &tail) { tail.assign(TextView{machine.tail.data(), static_cast<uint16_t>(machine.tail.size()), false}); }

void platformGetEnv(const char *name, Text &value) {
    value.clear();
    auto it = machine.env.find(name);
    if (it != machine.env.end())
        value.assign(TextView{it->second.data(), static_cast<uint16_t>(it->second.size()), false});
}

void platformExit(uint8_t code) {
    record("exit " + std::to_string(code));
    // The code is stored in the machine because the jump abandons the calls in between; run or
    // runRoutine reads it there. The function that called setjmp must still be running.
    machine.exitCode = code;
    std::longjmp(machine.exitPoint, 1);
}

TextView platformErrorDetail() { return TextView{"", 0, false}; }

bool platformFindFirst(TextView searchPath, uint8_t mask, FindDetail, DirEntry &entry) {
    std::string path = str(searchPath);
    record("findfirst " + path);
    size_t cut = path.find_last_of("\\:");
    std::string dir = cut == std::string::npos ? "" : path.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? path : path.substr(cut + 1);
    SearchState s{};
    s.dir = resolveDir(dir);
    if (s.dir < 0 || pattern.empty())
        return false;
    if (machine.unreadable.count(s.dir)) {
        // A set of directories, so that searching one repeatedly counts it once in
        // platformSkipped.
        machine.unreadableMet.insert(s.dir);
        return false;
    }
    TextView typed{pattern.data(), static_cast<uint16_t>(pattern.size()), false};
    if (kLongNames) {
        // Only the serial of a long-name pattern fits in the entry. Once keptPattern no longer
        // knows it, advance ends the search.
        uint32_t serial = keepPattern(typed);
        std::memcpy(s.pattern, &serial, sizeof serial);
    } else {
        DosFields fields = patternFields(typed);
        std::memcpy(s.pattern, fields.text, sizeof s.pattern);
    }
    s.mask = mask;
    s.valid = 1;
    // The state must be in the entry before advance is called, since advance reads it from there.
    std::memcpy(&entry.state, &s, sizeof s);
    return advance(entry);
}

bool platformFindNext(DirEntry &entry) {
    record("findnext");
    return advance(entry);
}

IoStatus platformOpenEntry(const DirEntry &, TextView path, FileHandle &handle) {
    std::string p = str(path);
    record("open " + p);
    IoStatus code;
    if (failing("open", code))
        return code;
    int node = resolveNode(p);
    if (node < 0)
        return kErrFileNotFound;
    handle = static_cast<FileHandle>(machine.nextHandle++);
    machine.files[handle] = OpenFile{node, 0, false};
    return kIoOk;
}

IoStatus platformRead(FileHandle handle, uint8_t *buffer, uint16_t wanted, uint16_t &got) {
    IoStatus code;
    if (failing("read", code))
        return code;
    auto it = machine.files.find(handle);
    if (it == machine.files.end())
        return kErrInvalidHandle;
    const std::string &content = nodeAt(it->second.node).content;
    // Capping the position keeps the unsigned difference from wrapping. At the end of the content
    // `got` is 0 and the call still succeeds.
    size_t left = content.size() - std::min(content.size(), it->second.position);
    got = static_cast<uint16_t>(std::min<size_t>(wanted, left));
    std::memcpy(buffer, content.data() + it->second.position, got);
    it->second.position += got;
    return kIoOk;
}

IoStatus platformClose(FileHandle handle) {
    record("close");
    IoStatus code;
    if (failing("close", code))
        return code;
    return machine.files.erase(handle) ? kIoOk : kErrInvalidHandle;
}

IoStatus platformCreate(TextView name, FileHandle &handle) {
    std::string n = str(name);
    record("create " + n);
    IoStatus code;
    if (failing("create", code))
        return code;
    // The empty path resolves to the current directory of the current drive, and the name is
    // looked up there as a whole.
    int dir = resolveDir("");
    int node = childNamed(dir, n);
    if (node < 0)
        node = newNode(upper(n), kAttrArchive, 0, 0, dir);
    // An existing file is emptied but keeps its node and attributes, so earlier handles to it now
    // see the new content.
    nodeAt(node).content.clear();
    nodeAt(node).size = 0;
    handle = static_cast<FileHandle>(machine.nextHandle++);
    machine.files[handle] = OpenFile{node, 0, true};
    return kIoOk;
}

IoStatus platformWrite(FileHandle handle, const char *data, uint16_t count) {
    IoStatus code;
    if (failing("write", code))
        return code;
    if (handle == 1) {
        machine.stdoutBuffer.append(data, count);
        if (machine.stdoutOnScreen)
            for (uint16_t i = 0; i < count; ++i) {
                // A line feed moves the cursor to a new row; putChar would store it in a cell as a
                // character.
                if (data[i] == '\n') {
                    machine.transcript += "\n";
                    newLine();
                } else {
                    putChar(data[i]);
                }
            }
        return kIoOk;
    }
    auto it = machine.files.find(handle);
    if (it == machine.files.end() || !it->second.writing)
        return kErrInvalidHandle;
    Node &node = nodeAt(it->second.node);
    node.content.append(data, count);
    // Replaces any size that addFile gave apart from the content.
    node.size = static_cast<FileSize>(node.content.size());
    return kIoOk;
}

FileHandle platformStdout() { return 1; }

bool platformIsConsole(FileHandle handle) { return handle == 1 && machine.stdoutOnScreen; }

void platformSetEntryAttributes(const DirEntry &, TextView path, uint8_t attr) {
    std::string p = str(path);
    record("setattr " + p + " " + std::to_string(attr));
    int node = resolveNode(p);
    if (node >= 0) {
        machine.attrBeforeChange[node] = nodeAt(node).attr;
        // The directory bit comes from the node, so clearing all attributes does not turn a
        // directory into a file.
        nodeAt(node).attr = static_cast<uint8_t>((nodeAt(node).attr & kAttrDirectory) | attr);
    }
}

void platformRestoreEntryAttributes(const DirEntry &, TextView path) {
    std::string p = str(path);
    record("restoreattr " + p);
    int node = resolveNode(p);
    auto saved = machine.attrBeforeChange.find(node);
    if (node >= 0 && saved != machine.attrBeforeChange.end())
        nodeAt(node).attr = saved->second;
}

// Compares node numbers and not names, so two spellings of one path are the same file. False for
// an unknown handle or a missing path.
bool platformEntryIsOpenFile(const DirEntry &, TextView path, FileHandle handle) {
    auto open = machine.files.find(handle);
    int node = resolveNode(str(path));
    return open != machine.files.end() && node >= 0 && open->second.node == node;
}

void platformNoteTooLong(TextView dir, TextView name) {
    std::string path = str(dir) + str(name);
    record("toolong " + path);
    // The insertion succeeds only for a path not met before, compared in upper case, so repeated
    // walks do not count it twice.
    if (machine.tooLongMet.insert(upper(path)).second)
        ++machine.skipped.count[kSkipTooLong];
}

void platformSkipped(SkipCounts &counts) {
    // The unreadable directories are added to the caller's copy only, so asking again gives the
    // same total.
    counts = machine.skipped;
    // A directory the tests made unreadable counts once, like on a host.
    counts.count[kSkipUnreadable] += static_cast<uint32_t>(machine.unreadableMet.size());
}

void platformSearchDrivesApart(bool apart) { record(apart ? "drivesapart on" : "drivesapart off"); }

IoStatus platformDeleteEntry(const DirEntry &, TextView path) {
    std::string p = str(path);
    record("delete " + p);
    IoStatus code;
    if (failing("delete", code))
        return code;
    int node = resolveNode(p);
    if (node < 0)
        return kErrFileNotFound;
    // The attributes have to be cleared first, as in DOS: a read-only file is refused until
    // platformSetEntryAttributes drops the bit.
    if (nodeAt(node).attr & (kAttrDirectory | kAttrReadOnly | kAttrVolume))
        return kErrAccessDenied;
    // Only marked: the content remains for open handles, and searches keep their place.
    nodeAt(node).deleted = true;
    return kIoOk;
}

static const Drive *driveNumbered(uint8_t drive) {
    // Number 1 is drive A, so 3 looks for 'C'.
    auto it = machine.drives.find(static_cast<char>('A' + drive - 1));
    return it == machine.drives.end() ? nullptr : &it->second;
}

FileSize platformDriveFreeSpace(uint8_t drive) {
    record("free " + std::to_string(drive));
    const Drive *d = driveNumbered(drive);
    return d ? d->free : -1;
}

FileSize platformDriveSize(uint8_t drive) {
    record("size " + std::to_string(drive));
    const Drive *d = driveNumbered(drive);
    return d ? d->size : -1;
}

void platformSelectDrive(char letter) {
    record(std::string("select ") + letter);
    char l = upperAscii(letter);
    // An unknown letter changes nothing and gives no error; platformCurrentDrive shows whether the
    // choice took effect.
    if (machine.drives.count(l))
        machine.currentDrive = l;
}

char platformCurrentDrive() { return machine.currentDrive; }

IoStatus platformChangeDir(TextView dir) {
    std::string d = str(dir);
    record("chdir " + d);
    IoStatus code;
    if (failing("chdir", code))
        return code;
    std::string rest = d;
    char letter = splitDrive(rest);
    int node = resolveDir(d);
    if (node < 0)
        return kErrPathNotFound;
    // The drive is known to exist here, since resolveDir found it. Storing the absolute path
    // removes "..", "." and relative parts.
    machine.drives[letter].current = absolutePath(node);
    return kIoOk;
}

IoStatus consoleClearScreen() {
    machine.transcript += "<cls>";
    std::fill(machine.cells.begin(), machine.cells.end(), Cell());
    machine.row = machine.column = 0;
    startConsoleLine();
    return consoleFailure();
}

IoStatus consoleSetColour(uint8_t colour) {
    machine.transcript += "{" + std::to_string(colour) + "}";
    machine.colour = colour;
    return consoleFailure();
}

IoStatus consoleWrite(TextView text) {
    for (uint16_t i = 0; i < text.length; ++i) {
        if (text.data[i] == '\r') {
            consoleReturn();
        } else {
            putChar(text.data[i]);
            // Counted for every character but the carriage return, so that consoleReturn knows how
            // many rows the line has filled.
            ++machine.lineColumns;
        }
    }
    return consoleFailure();
}

IoStatus consoleWriteChar(char c) { return consoleWrite(TextView{&c, 1, false}); }

IoStatus consoleLineEnd() {
    machine.transcript += "\n";
    newLine();
    // The next line begins on the new row, so a later carriage return must not climb into the
    // ended one.
    startConsoleLine();
    return consoleFailure();
}

IoStatus consoleClearToEol() {
    machine.transcript += "<eol>";
    for (uint16_t c = machine.column; c < kColumns; ++c)
        machine.cells[machine.row * kColumns + c] = Cell();
    // After a carriage return the rest of a wrapped line lies on the rows below, and these are
    // blanked too, as far as the screen reaches.
    for (uint16_t r = 1; r <= machine.rowsBelow && machine.row + r < simulatedRows(); ++r)
        for (uint16_t c = 0; c < kColumns; ++c)
            machine.cells[(machine.row + r) * kColumns + c] = Cell();
    machine.rowsBelow = 0;
    return consoleFailure();
}

uint16_t consoleCursorRow() { return static_cast<uint16_t>(machine.row + 1); }

// Without a screen the program is told 0 rows, while the grid keeps its rows so that output still
// has a place to go.
uint16_t consoleScreenRows() { return machine.noScreen ? 0 : machine.rows; }

uint16_t consoleScreenColumns() { return kColumns; }

IoStatus consoleMoveCursor(uint16_t column, uint16_t row) {
    machine.transcript += "<move " + std::to_string(column) + "," + std::to_string(row) + ">";
    // A position off the screen is noted in the transcript but leaves the cursor where it was.
    if (column >= 1 && column <= kColumns && row >= 1 && row <= simulatedRows()) {
        machine.column = static_cast<uint16_t>(column - 1);
        machine.row = static_cast<uint16_t>(row - 1);
        startConsoleLine();
        // The columns to the left count as written. They are fewer than 80, so a carriage return
        // stays on this row.
        machine.lineColumns = machine.column;
    }
    return consoleFailure();
}

bool consoleKeyWaiting() {
    record("keywaiting");
    return !machine.keys.empty();
}

IoStatus consoleReadKey(uint8_t &key) {
    // A stop is used up only when the read would have to wait; keys typed ahead are delivered
    // first.
    if (machine.keys.empty() && machine.stopsAtWaits > 0) {
        --machine.stopsAtWaits;
        record("readkey resumed");
        return kIoResumed;
    }
    std::deque<uint8_t> &from = machine.keys.empty() ? machine.answers : machine.keys;
    if (from.empty()) {
        record("readkey none");
        return kErrReadFault; // nobody left to answer
    }
    key = from.front();
    from.pop_front();
    // The second code of an extended key pressed at a wait is now waiting.
    if (&from == &machine.answers && key == 0 && !machine.answers.empty()) {
        // With the answers 0 and 59, this read returns 0 and 59 moves to the typed keys, where
        // consoleKeyWaiting sees it.
        machine.keys.push_back(machine.answers.front());
        machine.answers.pop_front();
    }
    record("readkey " + std::to_string(key));
    return kIoOk;
}

uint16_t consoleCursorShape() { return machine.shape; }

IoStatus consoleSetCursorShape(uint16_t shape) {
    record("shape " + std::to_string(shape));
    machine.shape = shape;
    return kIoOk;
}

// ---- The test side ----------------------------------------------------------

namespace scripted {

// Puts the machine back to its starting values and removes all drives, so a test has to add its
// own afterwards. Node numbers and handles from before lose their meaning.
void reset() {
    machine.nodes.clear();
    machine.drives.clear();
    machine.currentDrive = 'C';
    machine.tail.clear();
    machine.env.clear();
    machine.keys.clear();
    machine.answers.clear();
    machine.stopsAtWaits = 0;
    machine.failures.clear();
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
}

void addDrive(char letter, FileSize size, FileSize free) {
    Drive d;
    // The root has an empty name and no parent, which is how isRoot knows it.
    d.root = newNode("", kAttrDirectory, 0, 0, -1);
    d.size = size;
    d.free = free;
    // Replaces the whole drive, so a label or current directory has to be set after this call.
    machine.drives[upperAscii(letter)] = d;
}

void setVolumeLabel(char letter, const std::string &label) { machine.drives[upperAscii(letter)].label = label; }

static int parentFor(const std::string &path, std::string &name) {
    size_t cut = path.find_last_of('\\');
    // "C:\A\B" gives the name "B" and the directory "C:\A\". Without a backslash, npos + 1 is 0,
    // so the whole text is the name and the current directory its parent.
    name = path.substr(cut + 1);
    return resolveDir(path.substr(0, cut + 1));
}

void addDir(const std::string &path, uint8_t attr, uint32_t time) {
    std::string name;
    int parent = parentFor(path, name);
    if (parent < 0)
        throw std::runtime_error("no parent for " + path);
    newNode(name, static_cast<uint8_t>(attr | kAttrDirectory), time, 0, parent);
}

// The size is independent of the content, so a test can have a huge file without storing its
// bytes. The parent must exist already, otherwise this throws.
void addFile(const std::string &path, FileSize size, uint8_t attr, uint32_t time, const std::string &content) {
    std::string name;
    int parent = parentFor(path, name);
    if (parent < 0)
        throw std::runtime_error("no parent for " + path);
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
    // Kept by node number. A search in the directory then finds nothing, while paths through it
    // still resolve.
    machine.unreadable.insert(node);
}

void addSkipped(SkipKind kind, uint32_t count) { machine.skipped.count[kind] += count; }

bool exists(const std::string &path) { return resolveNode(path) >= 0; }

uint8_t attrOf(const std::string &path) {
    int node = resolveNode(path);
    return node < 0 ? 0 : nodeAt(node).attr;
}

// Packs a date and time as DOS does, the date in the high half. 1981-02-03 04:05:07 gives 0x0243
// and 0x20A3, so 0x024320A3; seconds are halved, so 7 is stored as 3 and reads back as 6.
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
void setEnv(const std::string &name, const std::string &value) { machine.env[name] = value; }

void pushKeys(const std::vector<uint8_t> &codes) { machine.keys.insert(machine.keys.end(), codes.begin(), codes.end()); }
void pushText(const std::string &codes) {
    for (char c : codes)
        machine.keys.push_back(static_cast<uint8_t>(c));
}
// Adds keys for reads that find nothing typed ahead. Unlike those of pushKeys, they do not show in
// consoleKeyWaiting.
void answerKeys(const std::vector<uint8_t> &codes) {
    machine.answers.insert(machine.answers.end(), codes.begin(), codes.end());
}
void answerText(const std::string &codes) {
    for (char c : codes)
        machine.answers.push_back(static_cast<uint8_t>(c));
}
void stopAtNextWait() { ++machine.stopsAtWaits; }

size_t keysLeft() { return machine.keys.size() + machine.answers.size(); }

void setScreenRows(uint16_t rows) {
    // 0 means no screen: the program is told so, while 25 rows are still simulated. The grid is
    // rebuilt for the new size, which clears it.
    machine.noScreen = rows == 0;
    machine.rows = rows ? rows : 25;
    machine.cells.assign(static_cast<size_t>(machine.rows) * kColumns, Cell());
    machine.row = machine.column = 0;
    machine.lineColumns = machine.rowsBelow = 0;
}

void setStdoutOnScreen(bool onScreen) { machine.stdoutOnScreen = onScreen; }

// `operation` is the name a call passes to failing, such as "open" or "console". A second plan for
// the same name replaces the first.
void failCall(const std::string &operation, IoStatus code, int after) { machine.failures[operation] = Failure{after, code}; }

// Runs the program on the prepared machine, which is not reset here. platformExit jumps back to
// the setjmp, which then returns 1 and skips the call; a program that returns without it leaves
// the exit code at -1.
int run() {
    resetRunState();
    machine.exitCode = -1;
    if (setjmp(machine.exitPoint) == 0)
        runMain();
    return machine.exitCode;
}

// Runs one routine under the same rules as run, so code that calls platformExit can be tested by
// itself.
int runRoutine(void (*routine)()) {
    resetRunState();
    machine.exitCode = -1;
    if (setjmp(machine.exitPoint) == 0)
        routine();
    return machine.exitCode;
}

std::string stdoutText() { return machine.stdoutBuffer; }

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
        // Trailing blanks are dropped. In a blank row the search gives npos, and npos + 1 is 0, so
        // the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

// Row and column count from 1, as consoleMoveCursor takes them.
uint8_t colourAt(uint16_t row, uint16_t column) { return machine.cells[(row - 1) * kColumns + (column - 1)].colour; }
uint16_t cursorRow() { return static_cast<uint16_t>(machine.row + 1); }
uint16_t cursorShape() { return machine.shape; }
uint16_t savedShapeAtStart() { return 0x0607; }

} // namespace scripted
