#pragma once
// The thread the views draw their pictures on, so that the window's thread
// never waits for a drawing. One thread for every view: drawings run one at
// a time, in the order asked, so what the picture drawing keeps between
// drawings (qt/pictures) is only ever touched by this thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace qtface {

class TDrawingThread {
 public:
  // The thread, started for the first view that draws and shared by every
  // view until the last lets it go.
  static std::shared_ptr<TDrawingThread> Acquire();

  TDrawingThread();
  // Waits for the drawing in hand: by then every view has cancelled its own,
  // so it ends at its next look at the clock.
  ~TDrawingThread();
  TDrawingThread(const TDrawingThread&) = delete;
  TDrawingThread& operator=(const TDrawingThread&) = delete;

  // Runs `job` on the thread after the jobs posted before it.
  void Post(std::function<void()> job);

 private:
  void Run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> jobs_;
  std::jthread thread_;  // last: started once the queue exists, joined before it goes
};

}  // namespace qtface
