/*
 * Replaces the C allocation functions with wrappers that forward to glibc's internal entries and
 * keep a running total of usable bytes held, plus its high-water mark, in relaxed atomics that the
 * heapcount functions read. Every block is counted by malloc_usable_size both when added and when
 * removed, so the sums stay matched.
 */
#include "HeapCount.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

void added(void* p) {
    if (!p)
        return;
    // fetch_add returns the old total, so the size is added again: 100 held plus a 24-byte block
    // gives 124.
    const long long now = g_inUse.fetch_add((long long)malloc_usable_size(p), std::memory_order_relaxed) +
                          (long long)malloc_usable_size(p);
    long long peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak; the loop ends once peak is at least now.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void removed(void* p) {
    if (p)
        g_inUse.fetch_sub((long long)malloc_usable_size(p), std::memory_order_relaxed);
}

}  // namespace

namespace heapcount {

long long InUse() { return g_inUse.load(); }
long long Peak() { return g_peak.load(); }
void ResetPeak() { g_peak.store(g_inUse.load()); }

}  // namespace heapcount

extern "C" {

void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    added(p);
    return p;
}

void* calloc(size_t count, size_t n) {
    void* p = __libc_calloc(count, n);
    added(p);
    return p;
}

void* realloc(void* old, size_t n) {
    // Taken off first, since after realloc the old pointer may be freed and unmeasurable.
    removed(old);
    void* p = __libc_realloc(old, n);
    if (p)
        added(p);
    else if (old && n != 0)
        added(old);  // failed: the old block stays
    return p;
}

void free(void* p) {
    removed(p);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    added(p);
    return p;
}

void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }

int posix_memalign(void** out, size_t alignment, size_t n) {
    // Goes through memalign, so the block is counted once; on failure *out is left untouched.
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"
