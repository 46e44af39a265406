#pragma once
// Work spread over the machine's cores, for the tools.
#include <cstddef>
#include <functional>

namespace tools {

// One worker per core, at least one.
unsigned WorkerCount();

// Runs work(item, worker) for every item in [0, count) on up to `workers`
// threads, the calling thread being worker 0; items are handed out in
// increasing order. After each item, the calling thread passes the number of
// items finished so far to `finished`. An exception thrown by work stops the
// handing out and is rethrown once every thread has stopped.
void ParallelFor(std::size_t count, unsigned workers, const std::function<void(std::size_t item, unsigned worker)>& work,
                 const std::function<void(std::size_t finished)>& finished);

}  // namespace tools
