#pragma once
// How a child between fork and exec tells its parent that exec failed: the
// errno goes down a pipe opened with O_CLOEXEC, which a successful exec
// closes unwritten. Both process starters of the platform use it.

#include <unistd.h>

#include <cerrno>

// In the child, after exec failed: only async-signal-safe calls.
[[noreturn]] inline void ReportExecError(int ErrorPipe, int Error) {
    ssize_t ignored = write(ErrorPipe, &Error, sizeof Error);
    (void)ignored;
    _exit(127);
}

// In the parent: the child's exec errno, 0 once exec succeeded. Closes the
// pipe.
inline int ReadExecError(int ErrorPipe) {
    int error = 0;
    ssize_t n;
    do {
        n = read(ErrorPipe, &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(ErrorPipe);
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}
