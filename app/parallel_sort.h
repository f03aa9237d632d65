// A sort on every core: one stretch of the elements a thread, each sorted
// on its own, then merged pairwise in rounds, each merge split among the
// threads at the points where their stretches of its output begin.  Meant
// for keys that tell every element apart (a row number breaks ties), so
// that the result is the one sorted order whatever the threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/memory_advice.h"
#include "platform/worker_threads.h"

namespace parallel_sort_detail {

// How many of the first k elements of the merge of a and b come from a,
// when a's element goes first of two equal ones, as in std::merge.
template <class T>
std::size_t taken_from_first(const T* a, std::size_t na, const T* b, std::size_t nb, std::size_t k) {
  std::size_t lo = k > nb ? k - nb : 0, hi = std::min(k, na);
  while (lo < hi) {
    const std::size_t i = lo + (hi - lo) / 2;
    // a[i] goes before b[k - i - 1]: more than i come from a.
    if (!(b[k - i - 1] < a[i]))
      lo = i + 1;
    else
      hi = i;
  }
  return lo;
}

// Writes the output positions [from, to) of the merge of a and b to out.
template <class T>
void merge_part(const T* a, std::size_t na, const T* b, std::size_t nb, std::size_t from, std::size_t to, T* out) {
  const std::size_t a_from = taken_from_first(a, na, b, nb, from), a_to = taken_from_first(a, na, b, nb, to);
  std::merge(a + a_from, a + a_to, b + (from - a_from), b + (to - a_to), out + from);
}

}  // namespace parallel_sort_detail

// Sorts the `n` elements of `items` by operator< on `threads` threads.
// The merges take a second buffer of as many elements, left unwritten until
// each thread writes its stretch, so that fresh memory comes in on all
// cores, in huge pages where it is large; `items` may then own that one
// instead.  std::bad_alloc leaves the
// elements as they were.
template <class T>
void parallel_sort(std::unique_ptr<T[]>& items, std::size_t n, unsigned threads) {
  using namespace parallel_sort_detail;
  threads = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(1, n / 1024)));
  if (threads == 1) {
    std::sort(items.get(), items.get() + n);
    return;
  }
  std::unique_ptr<T[]> scratch(new T[n]);
  advise_huge_pages(scratch.get(), n * sizeof(T));
  // The runs sorted so far: run r is [bounds[r], bounds[r + 1]).
  std::vector<std::size_t> bounds(threads + 1);
  for (unsigned t = 0; t <= threads; ++t) bounds[t] = n * t / threads;
  run_jobs(threads, [&](unsigned t) { std::sort(items.get() + bounds[t], items.get() + bounds[t + 1]); });
  T* from = items.get();
  T* to = scratch.get();
  while (bounds.size() > 2) {
    // Pair p merges runs 2p and 2p + 1 into [bounds[2p], bounds[2p + 2]); a
    // run left without a partner is merged with nothing, which copies it.
    const std::size_t runs = bounds.size() - 1, pairs = (runs + 1) / 2;
    const unsigned parts = static_cast<unsigned>(std::max<std::size_t>(1, threads / pairs));
    run_jobs(static_cast<unsigned>(pairs * parts), [&](unsigned job) {
      const std::size_t p = job / parts;
      const std::size_t a0 = bounds[2 * p], a1 = bounds[2 * p + 1], b1 = 2 * p + 2 <= runs ? bounds[2 * p + 2] : a1;
      const Stretch st = stretch_of(b1 - a0, parts, job % parts);
      merge_part(from + a0, a1 - a0, from + a1, b1 - a1, st.from, st.to, to + a0);
    });
    std::vector<std::size_t> merged;
    for (std::size_t r = 0; r < runs; r += 2) merged.push_back(bounds[r]);
    merged.push_back(n);
    bounds = std::move(merged);
    std::swap(from, to);
  }
  if (from != items.get()) items.swap(scratch);
}
