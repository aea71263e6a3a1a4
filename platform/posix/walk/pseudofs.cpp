// Pseudo file systems, known by their mounts' device numbers in the mount
// table, or by the file system type number when the table cannot be read.
#include "platform/posix/walk/pseudofs.h"

#include "platform/posix/walk/mounttable.h"

#include <linux/magic.h>
#include <sys/statfs.h>

#include <string>

// Compared as whole names: "fusectl" is listed, while a mount of type "fuse.sshfs" matches nothing
// here.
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

// Works on the text it is given and leaves the shared table alone. A last line without a newline
// is still parsed: its end becomes the text's size, and the next start, one past that, ends the
// loop. Lines that do not parse are skipped.
bool mountTableMarksPseudo(const char *mountinfo, dev_t device) {
    std::string text(mountinfo);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        MountEntry entry;
        if (parseMountLine(text.substr(at, end - at), entry) && entry.device == device && isPseudoType(entry.type))
            return true;
        at = end + 1;
    }
    return false;
}

// When the table cannot be read, mountEntries is empty, the loop does nothing and false comes back
// with `unknown` set: that false is no answer. True is returned only from a table that was read.
bool onPseudoFileSystem(const struct stat &st, bool &unknown) {
    unknown = !mountTableReadable();
    for (const MountEntry &m : mountEntries())
        if (m.device == st.st_dev && isPseudoType(m.type))
            return true;
    return false;
}

// Needs an open directory but no mount table. A failed fstatfs gives false, the same as an
// ordinary file system.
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
