// The scripted files: reading and writing the in-memory tree, standard
// output kept for the test, attributes and deletion.
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/scripted/world.h"

using namespace world;

// Carries out file calls on the nodes of the in-memory tree. Opening or creating a file gives a
// new handle whose record in the machine holds the node, the position and whether it may be
// written; reads, writes and the close find that record again by the handle. Calls that can fail
// ask for a planned failure before they change any file, so an injected error leaves the tree as
// it was. Attributes are saved by node when they are changed, and the restore depends on that
// saved byte.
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
    // The position is capped at the size, so the unsigned subtraction cannot wrap. With 10 bytes,
    // position 8 and 4 wanted, 2 are read; at the end the call succeeds with 0.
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
    int dir = resolveDir("");
    int node = childNamed(dir, n);
    // An existing file keeps its node, name and attributes and only loses its content; a new one
    // is stored in upper case.
    if (node < 0)
        node = newNode(upper(n), kAttrArchive, 0, 0, dir);
    nodeAt(node).content.clear();
    nodeAt(node).size = 0;
    handle = static_cast<FileHandle>(machine.nextHandle++);
    machine.files[handle] = OpenFile{node, 0, true};
    return kIoOk;
}

IoStatus platformWrite(FileHandle handle, const char *data, uint32_t count) {
    IoStatus code;
    if (failing("write", code))
        return code;
    // Standard output has no record in the file table, so it is handled before the lookup. Its
    // text is always collected, and drawn as well when it is on the screen.
    if (handle == 1) {
        machine.stdoutBuffer.append(data, count);
        if (machine.stdoutOnScreen)
            for (uint32_t i = 0; i < count; ++i) {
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
    // The size is a separate field that searches report, so it has to follow the content after
    // each write.
    node.size = static_cast<FileSize>(node.content.size());
    return kIoOk;
}

FileHandle platformStdout() { return 1; }

FileHandle platformStderr() { return 2; }

bool platformIsConsole(FileHandle handle) { return handle == 1 && machine.stdoutOnScreen; }

void platformSetEntryAttributes(const DirEntry &, TextView path, uint8_t attr) {
    std::string p = str(path);
    record("setattr " + p + " " + std::to_string(attr));
    int node = resolveNode(p);
    if (node >= 0) {
        // A second change before a restore replaces the saved byte with the one the first change
        // set.
        machine.attrBeforeChange[node] = nodeAt(node).attr;
        nodeAt(node).attr = static_cast<uint8_t>((nodeAt(node).attr & kAttrDirectory) | attr);
    }
}

void platformRestoreEntryAttributes(const DirEntry &entry, TextView path) {
    std::string p = str(path);
    record("restoreattr " + p);
    int node = resolveNode(p);
    auto saved = machine.attrBeforeChange.find(node);
    if (node >= 0 && saved != machine.attrBeforeChange.end()) {
        // DOS puts back the byte its search returned, which the entry
        // carries: an entry that no longer holds it would lose the bits.
        const uint8_t kept = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
        // A difference is only noted in the call record; the saved byte is put back either way.
        if ((entry.attr & kept) != (saved->second & kept))
            record("restoreattr from a changed entry " + p);
        nodeAt(node).attr = saved->second;
    }
}

IoStatus platformEntryIsOpenFile(const DirEntry &, TextView path, FileHandle handle, bool &same) {
    IoStatus code;
    same = false;
    if (failing("isopen", code))
        return code;
    auto open = machine.files.find(handle);
    int node = resolveNode(str(path));
    same = open != machine.files.end() && node >= 0 && open->second.node == node;
    return kIoOk;
}

IoStatus platformDeleteEntry(const DirEntry &, TextView path) {
    std::string p = str(path);
    record("delete " + p);
    IoStatus code;
    if (failing("delete", code))
        return code;
    int node = resolveNode(p);
    if (node < 0)
        return kErrFileNotFound;
    if (nodeAt(node).attr & (kAttrDirectory | kAttrReadOnly | kAttrVolume))
        return kErrAccessDenied;
    // The node is marked and not removed, so node numbers held elsewhere keep their meaning.
    nodeAt(node).deleted = true;
    return kIoOk;
}

bool platformEntryHostPath(const DirEntry &, TextView, TextView &) { return false; }
