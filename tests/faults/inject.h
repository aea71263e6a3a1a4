// The shared part of the library that fails chosen system calls: the calls
// it knows, the real functions behind them, and the verdict on each call.
#ifndef VESKO_TESTS_FAULTS_INJECT_H
#define VESKO_TESTS_FAULTS_INJECT_H

#include <errno.h>
#include <pthread.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

namespace inject {

enum Call {
    kOpen, kOpenat, kOpenat2, kGetdents64, kFstatat, kFstat, kStat, kGetxattrat, kLgetxattr, kLsetxattr,
    kChmod, kFchmodat, kUnlinkat, kRead, kWrite, kClose, kTcgetattr, kTcsetattr, kReadlink, kPoll,
    kPthreadCreate, kGetcwd, kIoctl, kFstatfs, kDup, kFcntl, kCalls
};

// A rule's error that is no errno: the write goes half way and says so.
enum : int { kShort = -1 };

// The real functions.
typedef int (*OpenFn)(const char *, int, ...);
typedef int (*OpenatFn)(int, const char *, int, ...);
typedef ssize_t (*GetdentsFn)(int, void *, size_t);
typedef int (*FstatatFn)(int, const char *, struct stat *, int);
typedef int (*FstatFn)(int, struct stat *);
typedef int (*StatFn)(const char *, struct stat *);
typedef long (*SyscallFn)(long, ...);
typedef ssize_t (*LgetxattrFn)(const char *, const char *, void *, size_t);
typedef int (*LsetxattrFn)(const char *, const char *, const void *, size_t, int);
typedef int (*ChmodFn)(const char *, mode_t);
typedef int (*FchmodatFn)(int, const char *, mode_t, int);
typedef int (*UnlinkatFn)(int, const char *, int);
typedef ssize_t (*ReadFn)(int, void *, size_t);
typedef ssize_t (*WriteFn)(int, const void *, size_t);
typedef int (*CloseFn)(int);
typedef int (*TcgetattrFn)(int, struct termios *);
typedef int (*TcsetattrFn)(int, int, const struct termios *);
typedef ssize_t (*ReadlinkFn)(const char *, char *, size_t);
typedef int (*PollFn)(void *, unsigned long, int);
typedef int (*PthreadCreateFn)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
typedef char *(*GetcwdFn)(char *, size_t);
typedef int (*IoctlFn)(int, unsigned long, ...);
typedef int (*FstatfsFn)(int, void *);
typedef int (*DupFn)(int);
typedef int (*FcntlFn)(int, int, ...);

struct Real {
    OpenFn open;
    OpenatFn openat;
    GetdentsFn getdents64;
    FstatatFn fstatat;
    FstatFn fstat;
    StatFn stat;
    SyscallFn syscall;
    LgetxattrFn lgetxattr;
    LsetxattrFn lsetxattr;
    ChmodFn chmod;
    FchmodatFn fchmodat;
    UnlinkatFn unlinkat;
    ReadFn read;
    WriteFn write;
    CloseFn close;
    TcgetattrFn tcgetattr;
    TcsetattrFn tcsetattr;
    ReadlinkFn readlink;
    PollFn poll;
    PthreadCreateFn pthreadCreate;
    GetcwdFn getcwd;
    IoctlFn ioctl;
    FstatfsFn fstatfs;
    DupFn dup;
    FcntlFn fcntl;
};
extern Real real;

// Finds the real functions and reads the rules, once, from whichever thread
// comes first.
void ensureSetUp();

// Counts the call and says whether it fails, and how: 0 to go on, an errno,
// or kShort. `fd` is -1 and `path` null where the call has none.
int decide(Call call, int fd, const char *path);

// A failure with errno set, in the call's own form.
template <typename T> T fail(int error, T value) {
    errno = error;
    return value;
}

} // namespace inject

#endif
