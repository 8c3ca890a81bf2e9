#pragma once

// A full disk for a test: a write limit of the process (RLIMIT_FSIZE with
// SIGXFSZ ignored) makes every write past it fail with EFBIG as on a full
// file system; files can still be made. WriteLimit limits this process for
// a scope; filelimit::InChild runs one step in a forked child so that what
// the program answers afterwards (its caches) can be checked too.

#include <csignal>
#include <sys/resource.h>

// A write limit of the process stands in for a full disk (a small file
// system of our own would need root to mount): files can still be made,
// but a write beyond the limit fails.
class WriteLimit {
public:
    explicit WriteLimit(rlim_t bytes)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &oldAction_);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~WriteLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

private:
    struct rlimit old_ {};
    struct sigaction oldAction_ {};
};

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
