// Host paths in DOS form, through the drive table.
#ifndef VESKO_PLATFORM_POSIX_FILES_HOSTPATHS_H
#define VESKO_PLATFORM_POSIX_FILES_HOSTPATHS_H

#include <string>

#include "platform/posix/files/drivetable.h"

// A host search path (directories separated by ':', as PATH holds them) in
// DOS form: each directory as the drive whose root holds it (the longest
// root) and its path below, separated by ';'. Each item is a host path,
// byte for byte, as the shell reads it: an empty item and "." are the
// working directory, a relative item lies below it. Left out: an item that
// names no existing directory, one on no drive, one whose DOS path could
// not show it (a name holding ';' or a backslash), and one naming a
// directory that an earlier item named (the same device and inode), so
// that each is searched once. A list that is not empty but keeps no
// directory gives ";", a search path of one empty item, which names
// nothing (an empty answer would mean that PATH is not set).
std::string dosSearchPathOf(const char *hostList, const char *workingDir);

// A host directory as its DOS path ("D:\\BIN"), through the drive whose root
// holds it (the longest root), or through its real path; empty when it is
// on no drive or a name in it holds ';' or a backslash.
std::string dosPathOfHost(const std::string &path);

#endif
