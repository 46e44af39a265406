/*
 * Runs items on several threads that each take the next item from one shared atomic counter, so
 * items start in increasing order and each runs once. Only the calling thread, worker 0, reports
 * progress. The first exception thrown by any item is kept under a lock and rethrown after every
 * thread has joined.
 */
#include "tools/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tools {

unsigned WorkerCount() { return std::max(1u, std::thread::hardware_concurrency()); }

void ParallelFor(std::size_t count, unsigned workers, const std::function<void(std::size_t item, unsigned worker)>& work,
                 const std::function<void(std::size_t finished)>& finished) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex failureLock;
  std::exception_ptr failure;

  auto run = [&](unsigned worker) {
    for (;;) {
      // fetch_add hands each index to exactly one thread.
      const std::size_t item = next.fetch_add(1);
      if (item >= count) return;
      try {
        work(item, worker);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
        // Setting next to count makes every other thread's next fetch land past the end, so no new
        // item starts; items already running still finish.
        next.store(count);
        return;
      }
      const std::size_t now = done.fetch_add(1) + 1;
      if (worker == 0 && finished) finished(now);
    }
  };

  // Example: count 3 with 8 workers gives 3 threads; count 0 gives 1 thread, which returns at
  // once.
  const unsigned threads = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, std::max(1u, workers)));
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (unsigned w = 1; w < threads; ++w) {
    try {
      helpers.emplace_back(run, w);
    } catch (const std::system_error&) {
      break;  // the threads there are do the work
    }
  }
  run(0);
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tools
