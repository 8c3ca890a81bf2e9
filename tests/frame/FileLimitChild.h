#pragma once

// A full disk for one step of a test: the step runs in a forked child
// whose files may not grow beyond a limit (RLIMIT_FSIZE, SIGXFSZ ignored),
// so every write past it fails with EFBIG as on a full file system, while
// the test process keeps its own limits. What the step finds (what the
// program answers afterwards, in the child's own caches) comes back as text.

#include <QByteArray>

#include <functional>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filelimit {

// The child's answer; a child that throws or dies says so instead.
inline QByteArray InChild(rlim_t limit, const std::function<QByteArray()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl {};
        ::getrlimit(RLIMIT_FSIZE, &rl);
        rl.rlim_cur = limit;
        QByteArray out;
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) {
            out = "no limit";
        } else {
            try {
                out = body();
            } catch (...) {
                out = "exception";
            }
        }
        const char* p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, size_t(left));
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
        ::_exit(0);  // no destructors, no atexit of the test process
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        answer += " [child ended by signal " + QByteArray::number(WTERMSIG(status)) + "]";
    return answer;
}

}  // namespace filelimit
