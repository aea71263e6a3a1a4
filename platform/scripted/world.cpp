/*
 * Holds the one simulated machine and works its file tree, its scripted failures and its text
 * screen. Nodes refer to each other by their index in machine.nodes, and a deleted node stays
 * there with a flag that childNamed honours. A path is split into drive and parts, then walked
 * down from the drive's root one childNamed at a time. Characters go to both the cell under the
 * cursor and the transcript, and the screen scrolls once the bottom row is full.
 */
#include "platform/scripted/world.h"

namespace world {

Machine machine;

std::string upper(std::string s) {
    for (char &c : s)
        c = upperAscii(c);
    return s;
}

std::string str(TextView v) { return std::string(v.data, v.length); }

bool failing(const std::string &operation, IoStatus &code) {
    auto it = machine.failures.find(operation);
    if (it == machine.failures.end())
        return false;
    // Counts down on each call: with after = 2, two calls pass (2, then 1) and the third finds 0
    // and fails.
    if (it->second.after-- > 0)
        return false;
    code = it->second.code;
    if (code == kIoEndAsked)
        machine.endAsked = it->second.endCode;
    // A failure strikes once. Erasing invalidates `it`, so both codes are read out before.
    machine.failures.erase(it);
    return true;
}

void record(const std::string &line) { machine.calls.push_back(line); }

int newNode(const std::string &name, uint8_t attr, uint32_t time, FileSize size, int parent) {
    auto node = std::make_unique<Node>();
    node->name = name;
    node->attr = attr;
    node->time = time;
    node->size = size;
    node->parent = parent;
    // The nodes are held by pointer, so a Node reference stays valid while the vector grows.
    machine.nodes.push_back(std::move(node));
    int id = static_cast<int>(machine.nodes.size() - 1);
    if (parent >= 0)
        machine.nodes[parent]->children.push_back(id);
    return id;
}

Node &nodeAt(int id) { return *machine.nodes[id]; }

int childNamed(int dir, const std::string &name) {
    for (int child : nodeAt(dir).children)
        if (!nodeAt(child).deleted && upper(nodeAt(child).name) == upper(name))
            return child;
    return -1;
}

bool isRoot(int id) { return nodeAt(id).parent < 0; }

// Splits "D:\A\B" into the drive letter and the rest.
char splitDrive(std::string &path) {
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
    // With "\A" as current, "B" becomes "\A\B". A current of "\" yields a doubled backslash, whose
    // empty part the loop skips.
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
            // Going above the root is an error, not a stay at the root.
            if (isRoot(at))
                return -1;
            at = nodeAt(at).parent;
            continue;
        }
        int child = childNamed(at, part);
        if (child < 0 || !(nodeAt(child).attr & kAttrDirectory))
            return -1;
        at = child;
    }
    return at;
}

// A node by its full path (drive, directories, name).
int resolveNode(const std::string &path) {
    // The separator stays with the directory: "C:X" splits into "C:" and "X", looked up in that
    // drive's current directory.
    size_t cut = nameStart(TextView{path.data(), static_cast<uint16_t>(path.size()), false});
    std::string dir = path.substr(0, cut);
    std::string name = path.substr(cut);
    int parent = resolveDir(dir);
    if (parent < 0)
        return -1;
    if (name.empty())
        return parent;
    return childNamed(parent, name);
}

// Builds the path from the node upwards, without a drive letter; the root itself gives "\".
std::string absolutePath(int id) {
    std::string path;
    while (!isRoot(id)) {
        path = "\\" + nodeAt(id).name + path;
        id = nodeAt(id).parent;
    }
    return path.empty() ? "\\" : path;
}

uint16_t simulatedRows() { return machine.rows ? machine.rows : 25; }

void scrollUp() {
    std::copy(machine.cells.begin() + kColumns, machine.cells.end(), machine.cells.begin());
    std::fill(machine.cells.end() - kColumns, machine.cells.end(), Cell());
}

void newLine() {
    machine.column = 0;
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
    machine.cells[machine.row * kColumns + machine.column] = Cell{c, machine.colour};
    machine.transcript += c;
    // Wrapping at once keeps the column below kColumns, so the next write stays inside its row.
    if (++machine.column == kColumns)
        newLine();
}

void startConsoleLine() { machine.lineColumns = machine.rowsBelow = 0; }

} // namespace world
