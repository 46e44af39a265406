#include "qt/drawing/DrawingThread.h"

namespace qtface {

std::shared_ptr<TDrawingThread> TDrawingThread::Acquire() {
  // Only the window's thread makes views, so only it asks; the lock costs nothing.
  static std::mutex mutex;
  static std::weak_ptr<TDrawingThread> shared;
  const std::lock_guard lock(mutex);
  std::shared_ptr<TDrawingThread> thread = shared.lock();
  if (!thread) {
    thread = std::make_shared<TDrawingThread>();
    shared = thread;
  }
  return thread;
}

TDrawingThread::TDrawingThread() : thread_([this](std::stop_token stop) { Run(stop); }) {}

TDrawingThread::~TDrawingThread() {
  thread_.request_stop();
  thread_.join();
}

void TDrawingThread::Post(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void TDrawingThread::Run(std::stop_token stop) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
    // What the job held (the picture, its image) goes here, not on the window's thread.
    job = nullptr;
  }
}

}  // namespace qtface
