#pragma once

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
