// Numbered pieces of work done by worker threads, a bounded number ahead of
// the one thread that takes their results, and handed to it in order.
// Workers the system refuses are simply not there (platform/worker_threads.h):
// with none at all, the taking thread does each piece itself when it asks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/worker_threads.h"

// `Result` is default-constructible and has clear(), which readies a used
// result for the next piece: results are reused, so that their memory is
// written once rather than met fresh for every piece.
template <typename Result>
class OrderedPipeline {
 public:
  using Work = std::function<void(unsigned worker, std::size_t item, Result& out)>;

  // Pieces 0 .. items - 1, on up to `workers` threads, at most `ahead`
  // pieces beyond the last one released.
  OrderedPipeline(std::size_t items, unsigned workers, std::size_t ahead, Work work)
      : results_(items), failures_(items), done_(items, 0), ahead_(ahead), work_(std::move(work)) {
    for (unsigned w = 0; w < workers; ++w)
      if (!start_thread(threads_, [this, w] { run(w); })) break;
  }
  ~OrderedPipeline() { stop(); }
  OrderedPipeline(const OrderedPipeline&) = delete;
  OrderedPipeline& operator=(const OrderedPipeline&) = delete;

  // The result of piece k, once done; a worker's exception comes out here.
  Result& wait(std::size_t k) {
    if (threads_.empty()) {
      results_[k] = take_spare();
      work_(0, k, *results_[k]);
      return *results_[k];
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return done_[k] != 0; });
    if (failures_[k]) std::rethrow_exception(failures_[k]);
    return *results_[k];
  }

  // Frees piece k, which lets the workers go further.
  void release(std::size_t k) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (results_[k]) spare_.push_back(std::move(results_[k]));
    released_ = k + 1;
    changed_.notify_all();
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  // A result emptied for reuse; called with the lock held, or without workers.
  std::unique_ptr<Result> take_spare() {
    if (spare_.empty()) return std::make_unique<Result>();
    std::unique_ptr<Result> result = std::move(spare_.back());
    spare_.pop_back();
    result->clear();
    return result;
  }

  // A thread's body: whatever fails, a fresh result's memory among it, is
  // the piece's failure, which wait() rethrows on the taking thread.
  void run(unsigned worker) {
    for (;;) {
      std::size_t k;
      std::unique_ptr<Result> result;
      std::exception_ptr failure;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || next_ >= results_.size() || next_ < released_ + ahead_; });
        if (stopping_ || next_ >= results_.size()) return;
        k = next_++;
        try {
          result = take_spare();
        } catch (...) {
          failure = std::current_exception();
        }
      }
      if (!failure) {
        try {
          work_(worker, k, *result);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      std::lock_guard<std::mutex> lock(mutex_);
      results_[k] = std::move(result);
      failures_[k] = failure;
      done_[k] = 1;
      changed_.notify_all();
    }
  }

  std::vector<std::unique_ptr<Result>> results_;
  std::vector<std::unique_ptr<Result>> spare_;
  std::vector<std::exception_ptr> failures_;
  std::vector<char> done_;
  std::size_t ahead_;
  std::size_t next_ = 0, released_ = 0;
  bool stopping_ = false;
  Work work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
};
