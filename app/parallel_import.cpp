// The import split over the cores: chunks scanned apart by worker threads,
// merged in file order into the games table, which grows geometrically.
#include "app/parallel_import.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/field_rules.h"
#include "app/line_reader.h"
#include "app/tag_scan.h"
#include "app/text_helpers.h"
#include "app/tournament_rating.h"
#include "app/work_areas.h"
#include "platform/file_access.h"
#include "platform/memory_advice.h"
#include "platform/runtime_error.h"
#include "platform/worker_threads.h"

namespace {

constexpr long long kNoLine = -1;
constexpr int kNoField = -1;
// A read near the end of a chunk goes this far past it, so that the chunk's
// last line usually arrives whole.
constexpr long long kReadPastEnd = 4096;
// How many rows of the games table are made resident ahead of the merge.
constexpr std::uint64_t kPrefaultRows = 1u << 18;
// The most rows reserved from a guess: a gigabyte or so; a table larger
// still grows as it must, geometrically.
constexpr std::uint32_t kRoomCap = 1u << 24;

// What one chunk gives.  Its lines are those that begin in it: after its
// first CR or LF, unless the byte before the chunk ends a line.
struct ChunkResult {
  long long first_line = kNoLine;  // where its first line begins; kNoLine: it has none
  Table rows{games_fields()};  // the rows its "[White " lines begin
  // What its lines before the first "[White " line assign: they go to the
  // row before the chunk, or nowhere when there is none.
  Table prefix{games_fields()};
  unsigned prefix_fields = 0;  // bits (1 << field) of the fields assigned
  // The first assignment that does not fit its field, in file order: a
  // rating of the prefix, after which the prefix takes nothing more, or one
  // into its rows, which end there.  kNoField: none.
  int prefix_failure = kNoField;
  int failure = kNoField;

  // Ready for the next chunk, keeping the memory: fresh memory costs a page
  // fault per page on first write.
  void clear() {
    first_line = kNoLine;
    rows.discard_rows();
    prefix.discard_rows();
    prefix_fields = 0;
    prefix_failure = failure = kNoField;
  }
};

// The first and the last CR or LF in p[0, n), or nullptr.  The last is
// looked for backwards, by memrchr, rather than through next_line_end.
const char* first_line_end(const char* p, std::size_t n) {
  const char* stop = next_line_end(p, p + n);
  return stop == p + n ? nullptr : stop;
}

const char* last_line_end(const char* p, std::size_t n) {
  const char* lf = static_cast<const char*>(::memrchr(p, '\n', n));
  const char* from = lf ? lf + 1 : p;
  const char* cr = static_cast<const char*>(::memrchr(from, '\r', p + n - from));
  return cr ? cr : lf;
}

// Scans chunks of one file through a read buffer of its own.
class ChunkScanner {
 public:
  ChunkScanner(int handle, long long size, std::size_t piece)
      : handle_(handle), size_(size), piece_(std::max<std::size_t>(piece, 1)), buffer_(new char[piece_]) {}

  void scan(long long begin, long long end, ChunkResult& out);

 private:
  std::size_t read(long long at, std::size_t want) {
    return read_bytes_at(handle_, at, buffer_.get(), std::min(want, piece_));
  }
  long long first_line(long long begin, long long end);
  void scan_lines(const char* data, std::size_t n, long long limit);
  long long scan_long_line(long long at);
  void assign_tags(std::string_view line, unsigned tags);
  void assign(int tag, std::string_view value);  // a rating: VAL(value)
  void assign(int tag, std::string_view value, const Number& rating);

  int handle_;
  long long size_;
  std::size_t piece_;
  std::unique_ptr<char[]> buffer_;  // not zeroed: only the bytes read are looked at
  std::string scratch_, value_;
  ChunkResult* out_ = nullptr;
  bool stopped_ = false;
};

// The start of the chunk's first line: just behind the first CR or LF from
// the byte before the chunk on, if that lies before the chunk's end.
long long ChunkScanner::first_line(long long begin, long long end) {
  if (begin == 0) return 0;
  for (long long at = begin - 1; at < end - 1;) {
    std::size_t n = read(at, static_cast<std::size_t>(end - 1 - at));
    if (n == 0) return kNoLine;
    if (const char* stop = first_line_end(buffer_.get(), n)) return at + (stop - buffer_.get()) + 1;
    at += static_cast<long long>(n);
  }
  return kNoLine;
}

void ChunkScanner::scan(long long begin, long long end, ChunkResult& out) {
  out_ = &out;
  stopped_ = false;
  out.first_line = first_line(begin, end);
  for (long long pos = out.first_line; pos != kNoLine && pos < end && pos < size_ && !stopped_;) {
    std::size_t want = static_cast<std::size_t>(std::min<long long>(size_ - pos, end - pos + kReadPastEnd));
    std::size_t n = read(pos, want);
    if (n == 0) break;
    const char* data = buffer_.get();
    const char* last = last_line_end(data, n);
    if (!last) {
      if (pos + static_cast<long long>(n) >= size_) {  // the file's last line, with no line end
        scan_lines(data, n, end - pos);
        break;
      }
      pos = scan_long_line(pos);
      continue;
    }
    std::size_t whole = static_cast<std::size_t>(last - data) + 1;
    scan_lines(data, whole, end - pos);
    pos += static_cast<long long>(whole);
  }
}

// The lines in data[0, n), which ends with a line end or at the end of the
// file; those that begin at `limit` or later belong to the next chunk.
void ChunkScanner::scan_lines(const char* data, std::size_t n, long long limit) {
  const char* end = data + n;
  for (const char* p = next_tag_candidate(data, end); p != end && !stopped_;) {
    unsigned tags = tag_at(p, end);
    if (tags == 0) {
      p = next_tag_candidate(p + 1, end);
      continue;
    }
    const char* start = p;
    while (start > data && !is_line_end(start[-1])) --start;
    if (start - data >= limit) return;
    const char* stop = next_line_end(p, end);
    // Most tag lines hold one tag: look for more only behind another '['.
    if (const void* more = std::memchr(p + 1, '[', static_cast<std::size_t>(stop - p - 1)))
      for (const char* q = next_tag_candidate(static_cast<const char*>(more), stop); q != stop;
           q = next_tag_candidate(q + 1, stop))
        tags |= tag_at(q, stop);
    assign_tags(std::string_view(start, static_cast<std::size_t>(stop - start)), tags);
    p = stop == end ? end : next_tag_candidate(stop + 1, end);
  }
}

// A line longer than the buffer, met in pieces; gives where the next line
// begins.
long long ChunkScanner::scan_long_line(long long at) {
  LongLine text;
  long long next = size_;
  for (long long off = at; off < size_;) {
    std::size_t n = read(off, static_cast<std::size_t>(size_ - off));
    if (n == 0) break;
    if (const char* stop = first_line_end(buffer_.get(), n)) {
      text.feed(std::string_view(buffer_.get(), static_cast<std::size_t>(stop - buffer_.get())));
      next = off + (stop - buffer_.get()) + 1;
      break;
    }
    text.feed(std::string_view(buffer_.get(), n));
    off += static_cast<long long>(n);
  }
  text.finish();
  for (int t = 0; t < TAG_COUNT && !stopped_; ++t)
    if (text.tags() & (1u << t)) assign(t, text.value_head(t), text.rating(t));
  return next;
}

// The value of each tag in `tags` (bits 1 << TagIndex) that `line` passes.
void ChunkScanner::assign_tags(std::string_view line, unsigned tags) {
  for (int t = 0; t < TAG_COUNT && !stopped_; ++t) {
    if (!(tags & (1u << t))) continue;
    assign(t, extract_value(kTagTexts[t].opening, line, scratch_, value_));
  }
}

void ChunkScanner::assign(int t, std::string_view value) {
  assign(t, value, kTagTexts[t].rating ? VAL(value) : Number());
}

void ChunkScanner::assign(int t, std::string_view value, const Number& rating) {
  const TagText& tag = kTagTexts[t];
  ChunkResult& r = *out_;
  if (tag.starts_row) r.rows.append_blank();
  bool before_rows = r.rows.row_count() == 0;
  // Behind a failure the prefix is either dropped whole or the run's end.
  if (before_rows && r.prefix_failure != kNoField) return;
  Table& table = before_rows ? r.prefix : r.rows;
  if (before_rows) {
    if (r.prefix.row_count() == 0) r.prefix.append_blank();
    r.prefix_fields |= 1u << tag.field;
  }
  std::uint32_t row = table.row_count() - 1;
  if (!tag.rating) {
    table.put_text(row, tag.field, value);
    return;
  }
  std::int64_t stored;
  if (number_for_field(rating, table.field(tag.field).width, &stored)) {
    table.put_number(row, tag.field, Number::integer(stored));
  } else if (before_rows) {
    r.prefix_failure = tag.field;
  } else {
    r.failure = tag.field;
    stopped_ = true;
  }
}

// Chunks scanned by worker threads, a bounded number ahead of the merge, and
// handed over in order.  Without workers each chunk is scanned when asked.
class ChunkPipeline {
 public:
  using Work = std::function<void(unsigned worker, std::size_t chunk, ChunkResult& out)>;

  ChunkPipeline(std::size_t chunks, unsigned workers, std::size_t ahead, Work work)
      : results_(chunks), failures_(chunks), done_(chunks, 0), ahead_(ahead), work_(std::move(work)) {
    // Workers the system refuses are simply not there: with none at all,
    // wait() scans each chunk itself.
    for (unsigned w = 0; w < workers; ++w)
      if (!start_thread(threads_, [this, w] { run(w); })) break;
  }
  ~ChunkPipeline() { stop(); }

  // The result of chunk k, once scanned; a worker's exception comes out here.
  ChunkResult& wait(std::size_t k) {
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

  // Frees chunk k, which lets the workers go further.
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
  std::unique_ptr<ChunkResult> take_spare() {
    if (spare_.empty()) return std::make_unique<ChunkResult>();
    std::unique_ptr<ChunkResult> result = std::move(spare_.back());
    spare_.pop_back();
    result->clear();
    return result;
  }

  // A thread's body: whatever fails, a fresh result's memory among it, is
  // the chunk's failure, which wait() rethrows on the merging thread.
  void run(unsigned worker) {
    for (;;) {
      std::size_t k;
      std::unique_ptr<ChunkResult> result;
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

  std::vector<std::unique_ptr<ChunkResult>> results_;
  std::vector<std::unique_ptr<ChunkResult>> spare_;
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

// Memory made resident on a thread of its own while the merge goes on; only
// a hint, so a thread the system refuses, or memory it cannot have for its
// helpers, leaves it to the first writes.
class Prefaulter {
 public:
  ~Prefaulter() { finish(); }
  void start(void* begin, std::size_t size, unsigned threads) {
    start_thread(thread_, [=] {
      try {
        populate_memory(begin, size, threads);
      } catch (...) {
      }
    });
  }
  void finish() {
    for (std::thread& t : thread_) t.join();
    thread_.clear();
  }

 private:
  std::vector<std::thread> thread_;  // none, or the one at work
};

[[noreturn]] void raise_width_error(const Table& games, int field) {
  raise_error(data_width_error(games.field_name_upper(field)));
}

// The tags that the chunk's first lines give the row before it, up to the
// first that does not fit, which raises the data-width error.
void apply_prefix(const ChunkResult& r, Table& games) {
  std::uint32_t row = games.row_count() - 1;
  for (int f = 0; f < r.prefix.field_count(); ++f) {
    if (!(r.prefix_fields & (1u << f))) continue;
    if (r.prefix.field(f).kind == 'N')
      games.put_number(row, f, Number::integer(r.prefix.number(0, f)));
    else
      games.put_text(row, f, r.prefix.text(0, f));
  }
  if (r.prefix_failure != kNoField) raise_width_error(games, r.prefix_failure);
}

// The games table's room, and its memory made resident on all cores while
// the merge goes on, some way ahead of the rows: first writes to fresh
// memory are what a big table costs most.  The table never grows while its
// room is being made resident.
class RoomAhead {
 public:
  RoomAhead(Table& games, unsigned threads) : games_(games), threads_(threads) {}

  // Before the `rows` of the chunk [begin, end) are appended.  The rows the
  // file seems to hold are guessed afresh from that chunk: one long
  // annotated game in front must not hold the guess down.  Room is
  // reserved for a quarter more, which costs no memory until written, and
  // at least twice the room there was, so that no row is copied more than
  // a few times.
  void before_rows(std::uint32_t rows, long long begin, long long end, long long size) {
    std::uint64_t needed = std::uint64_t(games_.row_count()) + rows;
    if (needed <= prefaulted_) return;
    prefaulter_.finish();
    double rest = static_cast<double>(size - end) / static_cast<double>(std::max(1ll, end - begin));
    double expected = std::min(needed + rows * rest, double(UINT32_MAX));
    prefaulted_ = std::max(needed, std::min<std::uint64_t>(needed + kPrefaultRows, static_cast<std::uint64_t>(expected)));
    if (prefaulted_ > games_.room_rows()) {
      double room = std::max({double(prefaulted_), 2.0 * games_.room_rows(), std::min(1.25 * expected, double(kRoomCap))});
      games_.reserve(static_cast<std::uint32_t>(std::min(room, double(UINT32_MAX))));
    }
    auto [memory, bytes] = games_.memory_for_next_rows(static_cast<std::uint32_t>(prefaulted_ - games_.row_count()));
    prefaulter_.start(memory, bytes, threads_);
  }

  void stop() { prefaulter_.finish(); }

 private:
  Table& games_;
  unsigned threads_;
  std::uint64_t prefaulted_ = 0;  // rows
  Prefaulter prefaulter_;
};

// Where the fast path reads to: the file's stated size, or, where the system
// states 0 (files under /proc, made as they are read), its end.
long long bytes_to_read(int handle) {
  long long size = file_size(handle);
  return size > 0 ? size : size_by_reading(handle);
}

// Fills the games table of the current work area from the open file, and
// raises the data-width error of the first field in file order that does
// not fit.
void fill_games_table(int handle, const ImportOptions& options) {
  const long long size = bytes_to_read(handle);
  Table* games = db_table();
  if (size <= 0 || !games) return;

  unsigned cores = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  long long chunk = static_cast<long long>(options.chunk_bytes);
  // Small chunks keep the rows in flight, and the memory they first touch,
  // small; a chunk costs little else.
  if (chunk <= 0) chunk = 2ll << 20;
  std::size_t chunks = static_cast<std::size_t>((size + chunk - 1) / chunk);
  unsigned workers = chunks > 1 && cores > 1 ? static_cast<unsigned>(std::min<std::size_t>(cores, chunks)) : 0;

  std::vector<std::unique_ptr<ChunkScanner>> scanners;
  for (unsigned w = 0; w < std::max(workers, 1u); ++w)
    scanners.push_back(std::make_unique<ChunkScanner>(handle, size, options.piece_bytes));
  ChunkPipeline pipeline(chunks, workers, 2 * workers + 2, [&](unsigned w, std::size_t k, ChunkResult& out) {
    long long begin = static_cast<long long>(k) * chunk;
    scanners[w]->scan(begin, std::min(size, begin + chunk), out);
  });

  RoomAhead room(*games, cores);
  for (std::size_t k = 0; k < chunks; ++k) {
    const ChunkResult& r = pipeline.wait(k);
    if (r.first_line != kNoLine) {
      if (games->row_count() > 0) apply_prefix(r, *games);
      if (r.rows.row_count() > 0) {
        long long begin = static_cast<long long>(k) * chunk;
        room.before_rows(r.rows.row_count(), begin, std::min(size, begin + chunk), size);
        if (std::uint64_t(games->row_count()) + r.rows.row_count() > games->room_rows()) room.stop();
        games->append_rows(r.rows);
      }
      if (r.failure != kNoField) raise_width_error(*games, r.failure);
    }
    pipeline.release(k);
  }
}

}  // namespace

void import_pgn_fast(const std::string& file_name, const ImportOptions& options) {
  const CloseOnExit file(FOPEN(file_name));
  open_games_table();
  fill_games_table(file.handle(), options);
}

void import_pgn(const std::string& file_name) { import_pgn_fast(file_name); }
