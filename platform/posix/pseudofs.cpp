// Pseudo file systems, known by their mounts' device numbers in
// /proc/self/mountinfo (read once), or by the file system type number when
// the mount table cannot be read.
#include "platform/posix/pseudofs.h"

#include <linux/magic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

// Type names as mountinfo spells them, compared whole: "cgroup" does not cover "cgroup2", so both
// are listed.
static const char *const kPseudoTypes[] = {
    "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
    "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs", "autofs", "binfmt_misc",
    "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs", "smackfs", "nfsd",
};

static bool isPseudoType(const std::string &type) {
    for (const char *known : kPseudoTypes)
        if (type == known)
            return true;
    return false;
}

// One line: "id parent major:minor root mountpoint options [optional...] - type source options".
static bool parseLine(const std::string &line, dev_t &device, std::string &type) {
    unsigned major = 0, minor = 0;
    // The skipped id and parent do not count in sscanf's result, so 2 means that major and minor
    // were both read.
    if (sscanf(line.c_str(), "%*u %*u %u:%u", &major, &minor) != 2)
        return false;
    // The number of optional fields varies, so the type is found behind the lone dash, not by
    // counting fields. Blanks in mount paths are escaped there and cannot imitate it.
    size_t dash = line.find(" - ");
    if (dash == std::string::npos)
        return false;
    size_t start = dash + 3;
    size_t end = line.find(' ', start);
    // From "... - proc proc rw" this takes "proc"; a line that ends with the type gives its whole
    // rest.
    type = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    device = makedev(major, minor);
    return true;
}

// Lines that do not parse are skipped, and a last line without a newline still counts. A device
// mounted twice may be listed twice, which a lookup does not mind.
static void collectPseudo(const std::string &table, std::vector<dev_t> &devices) {
    size_t at = 0;
    while (at < table.size()) {
        size_t end = table.find('\n', at);
        if (end == std::string::npos)
            end = table.size();
        dev_t device;
        std::string type;
        if (parseLine(table.substr(at, end - at), device, type) && isPseudoType(type))
            devices.push_back(device);
        at = end + 1;
    }
}

// Works on the text given and leaves the cached table alone.
bool mountTableMarksPseudo(const char *mountinfo, dev_t device) {
    std::vector<dev_t> devices;
    collectPseudo(mountinfo, devices);
    for (dev_t d : devices)
        if (d == device)
            return true;
    return false;
}

struct MountTable {
    bool loaded;
    bool readable;
    std::vector<dev_t> pseudo;
};
static MountTable mounts;

static void loadMounts() {
    // Set before the open, so that a failure is not tried again: `readable` then stays false for
    // good.
    mounts.loaded = true;
    FILE *f = fopen("/proc/self/mountinfo", "re");
    if (f == nullptr)
        return;
    std::string table;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        table.append(chunk, n);
    fclose(f);
    mounts.readable = !table.empty();
    collectPseudo(table, mounts.pseudo);
}

// With `unknown` set, false means only that the table gave no answer. Mounts made after the first
// call are not seen.
bool onPseudoFileSystem(const struct stat &st, bool &unknown) {
    if (!mounts.loaded)
        loadMounts();
    unknown = !mounts.readable;
    for (dev_t d : mounts.pseudo)
        if (d == st.st_dev)
            return true;
    return false;
}

// Asks the descriptor itself, without the mount table; a failed fstatfs counts as not pseudo.
bool pseudoFileSystemOfFd(int fd) {
    static const unsigned long kMagics[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC, DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
        SECURITYFS_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC, PSTOREFS_MAGIC, BPF_FS_MAGIC,
        HUGETLBFS_MAGIC, AUTOFS_SUPER_MAGIC, BINFMTFS_MAGIC, EFIVARFS_MAGIC, NSFS_MAGIC,
        SELINUX_MAGIC, SMACK_MAGIC,
        0x62656570, // configfs
        0x65735543, // fusectl
        0x19800202, // mqueue
        0x67596969, // rpc_pipefs
    };
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    for (unsigned long magic : kMagics)
        if (static_cast<unsigned long>(fs.f_type) == magic)
            return true;
    return false;
}
