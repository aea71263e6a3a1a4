// Host paths in DOS form: the drive whose root holds a host directory, and
// the host's search path (PATH) as the DOS side reads it.
#include "platform/posix/files/hostpaths.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <utility>

std::string dosPathOfHost(const std::string &path) {
    char drive = driveHolding(path);
    if (drive == 0) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr || (drive = driveHolding(resolved)) == 0)
            return "";
        return dosPathOfHost(resolved);
    }
    const std::string &root = driveRoot(drive);
    PathParts parts;
    splitHostPath(path.substr(root == "/" ? 0 : root.size()), parts);
    std::string dos(1, drive);
    dos += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].find_first_of(";\\") != std::string::npos)
            return ""; // no DOS path can show it
        dos += (i ? "\\" : "") + parts[i];
    }
    return dos;
}

// A PATH item as the shell reads it, byte for byte: empty and "." are the
// working directory, a relative item lies below it. An item with "." or ".."
// among its names is taken where the host resolves it (through links, as the
// shell's lookup goes), for the DOS view would take ".." back by the text.
// Empty when it names nothing.
static std::string hostDirOfItem(const std::string &item, const char *workingDir) {
    std::string path = item;
    if (item.empty() || item[0] != '/') {
        if (workingDir == nullptr || workingDir[0] != '/')
            return "";
        path = item.empty() || item == "." ? std::string(workingDir) : std::string(workingDir) + "/" + item;
    }
    bool dotted = false;
    PathParts parts;
    splitHostPath(path, parts);
    for (const std::string &p : parts)
        dotted = dotted || p == "." || p == "..";
    char resolved[PATH_MAX];
    if (dotted || path.find_first_of(";\\") != std::string::npos)
        return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
    return path;
}

std::string dosSearchPathOf(const char *hostList, const char *workingDir) {
    std::string list = hostList != nullptr ? hostList : "";
    std::string dos;
    std::vector<std::pair<dev_t, ino_t>> seen;
    size_t at = 0;
    while (!list.empty() && at <= list.size()) { // a trailing ':' is an empty item too
        size_t end = list.find(':', at);
        if (end == std::string::npos)
            end = list.size();
        std::string item = hostDirOfItem(list.substr(at, end - at), workingDir);
        at = end + 1;
        struct stat st;
        if (item.empty() || stat(item.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue; // names no folder: the shell would find nothing there either
        std::pair<dev_t, ino_t> identity(st.st_dev, st.st_ino);
        bool again = false;
        for (const auto &s : seen)
            again = again || s == identity;
        std::string converted = !again ? dosPathOfHost(item) : "";
        if (converted.empty())
            continue;
        seen.push_back(identity);
        dos += (dos.empty() ? "" : ";") + converted;
    }
    return dos.empty() && !list.empty() ? ";" : dos;
}
