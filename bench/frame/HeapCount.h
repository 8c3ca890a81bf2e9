#pragma once

// Exact heap figures of this program: malloc and its kin are counted as they
// hand out and take back memory (usable sizes), so a figure is what the code
// holds, not what the allocator keeps around.
namespace heapcount {

long long InUse();
long long Peak();
// The peak from now on.
void ResetPeak();

}  // namespace heapcount
