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
#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/tag_scan.h"
#include "app/text_helpers.h"
#include "app/work_areas.h"
#include "platform/file_access.h"
#include "platform/memory_advice.h"
#include "platform/worker_threads.h"

namespace {

constexpr long long kNoLine = -1;
// A read near the end of a chunk goes this far past it, so that the chunk's
// last line usually arrives whole.
constexpr long long kReadPastEnd = 4096;
// How many rows of the games table are made resident ahead of the merge.
constexpr std::uint64_t kPrefaultRows = 1u << 18;
// The most rows reserved from a guess.
constexpr std::uint32_t kRoomCap = 1u << 24;

// What one chunk gives.  Its lines are those that begin in it: after its
// first CR or LF, unless the byte before the chunk ends a line.
struct ChunkResult {
  long long first_line = kNoLine;  // where its first line begins; kNoLine: it has none
  Table rows{kGamesTable, games_fields()};  // the rows its "[White " lines begin
  // What its lines before the first "[White " line assign: they go to the
  // row before the chunk, or nowhere when there is none.
  Table prefix{kGamesTable, games_fields()};
  unsigned prefix_fields = 0;  // bits (1 << field) of the fields assigned
  bool prefix_error = false;   // one of them was a rating too wide for its field
  bool error = false;          // a rating too wide for its field into one of its rows

  // Ready for the next chunk, keeping the memory: fresh memory costs a page
  // fault per page on first write.
  void clear() {
    first_line = kNoLine;
    rows.discard_rows();
    prefix.discard_rows();
    prefix_fields = 0;
    prefix_error = error = false;
  }
};

const char* first_line_end(const char* p, std::size_t n) {
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
  const char* cr = static_cast<const char*>(std::memchr(p, '\r', lf ? static_cast<std::size_t>(lf - p) : n));
  return cr ? cr : lf;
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
    return FREAD_AT(handle_, at, buffer_.get(), std::min(want, piece_));
  }
  long long first_line(long long begin, long long end);
  void scan_lines(const char* data, std::size_t n, long long limit);
  long long long_line(long long at);
  void line(std::string_view text, unsigned tags);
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
      pos = long_line(pos);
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
    while (start > data && start[-1] != '\n' && start[-1] != '\r') --start;
    if (start - data >= limit) return;
    const char* stop = next_line_end(p, end);
    // Most tag lines hold one tag: look for more only behind another '['.
    if (const void* more = std::memchr(p + 1, '[', static_cast<std::size_t>(stop - p - 1)))
      for (const char* q = next_tag_candidate(static_cast<const char*>(more), stop); q != stop;
           q = next_tag_candidate(q + 1, stop))
        tags |= tag_at(q, stop);
    line(std::string_view(start, static_cast<std::size_t>(stop - start)), tags);
    p = stop == end ? end : next_tag_candidate(stop + 1, end);
  }
}

// A line longer than the buffer, met in pieces; gives where the next line
// begins.
long long ChunkScanner::long_line(long long at) {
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

void ChunkScanner::line(std::string_view text, unsigned tags) {
  for (int t = 0; t < TAG_COUNT && !stopped_; ++t) {
    if (!(tags & (1u << t))) continue;
    assign(t, extract_value(kTagTexts[t].opening, text, scratch_, value_));
  }
}

void ChunkScanner::assign(int t, std::string_view value) {
  assign(t, value, kTagTexts[t].rating ? VAL(value) : Number());
}

void ChunkScanner::assign(int t, std::string_view value, const Number& rating) {
  const TagText& tag = kTagTexts[t];
  ChunkResult& r = *out_;
  if (t == TAG_WHITE) r.rows.append_blank();
  bool before_rows = r.rows.row_count() == 0;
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
    r.prefix_error = true;
  } else {
    r.error = true;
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

  void run(unsigned worker) {
    for (;;) {
      std::size_t k;
      std::unique_ptr<ChunkResult> result;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || next_ >= results_.size() || next_ < released_ + ahead_; });
        if (stopping_ || next_ >= results_.size()) return;
        k = next_++;
        result = take_spare();
      }
      std::exception_ptr failure;
      try {
        work_(worker, k, *result);
      } catch (...) {
        failure = std::current_exception();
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
// a hint, so a thread the system refuses leaves it to the first writes.
class Populating {
 public:
  ~Populating() { finish(); }
  void start(void* begin, std::size_t size, unsigned threads) {
    start_thread(thread_, [=] { populate_memory(begin, size, threads); });
  }
  void finish() {
    for (std::thread& t : thread_) t.join();
    thread_.clear();
  }

 private:
  std::vector<std::thread> thread_;  // none, or the one at work
};

// The tags that the chunk's first lines give the row before it.
void apply_prefix(const ChunkResult& r, Table& games) {
  std::uint32_t row = games.row_count() - 1;
  for (int f = 0; f < r.prefix.field_count(); ++f) {
    if (!(r.prefix_fields & (1u << f))) continue;
    if (r.prefix.field(f).kind == 'N')
      games.put_number(row, f, Number::integer(r.prefix.number(0, f)));
    else
      games.put_text(row, f, r.prefix.text(0, f));
  }
}

// The rows of the whole file, guessed from those of its first bytes; room
// for a quarter more is reserved, which costs no memory until written, up to
// a gigabyte or so: a table larger still grows as it must.
std::uint64_t reserve_for_file(Table& games, std::uint32_t rows, long long scanned, long long size) {
  if (scanned <= 0) return rows;
  double guess = std::min(rows * (static_cast<double>(size) / static_cast<double>(scanned)), double(kRoomCap));
  games.reserve(static_cast<std::uint32_t>(std::min(1.25 * guess, double(kRoomCap))));
  return static_cast<std::uint64_t>(guess);
}

// Fills the games table of the current work area from the open file.
void sweep(int handle, const ImportOptions& options) {
  const long long size = FSIZE(handle);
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

  // The games table's memory is made resident some way ahead of the rows, up
  // to the rows the file seems to hold, on all cores while the merge goes
  // on: first writes to fresh memory are what a big table costs most.  The
  // table never grows while its room is being made resident.
  std::uint64_t prefaulted = 0, expected = 0;  // rows
  Populating populating;
  for (std::size_t k = 0; k < chunks; ++k) {
    const ChunkResult& r = pipeline.wait(k);
    if (r.first_line != kNoLine) {
      bool have_row = games->row_count() > 0;
      if (r.error || (have_row && r.prefix_error)) {
        // The plain import takes over from the chunk's first line and raises
        // the error where the line-by-line import raises it.
        pipeline.stop();
        populating.finish();
        FSEEK(handle, r.first_line);
        import_pgn_lines(handle);
        return;
      }
      if (have_row) apply_prefix(r, *games);
      if (!have_row && r.rows.row_count() > 0)
        expected = reserve_for_file(*games, r.rows.row_count(),
                                    std::min(size, static_cast<long long>(k + 1) * chunk), size);
      std::uint64_t needed = games->row_count() + r.rows.row_count();
      if (needed > prefaulted) {
        populating.finish();
        prefaulted = std::max(needed, std::min(needed + kPrefaultRows, expected));
        auto [room, bytes] = games->room_for(static_cast<std::uint32_t>(prefaulted - games->row_count()));
        populating.start(room, bytes, cores);
      }
      if (needed > games->room_rows()) populating.finish();
      games->append_rows(r.rows);
    }
    pipeline.release(k);
  }
}

struct FileGuard {
  int handle;
  ~FileGuard() { FCLOSE(handle); }
};

void open_games_table() {
  db_create(kGamesTable, games_fields());
  db_select("1");
  db_use(kGamesTable);
}

}  // namespace

void import_pgn_fast(const std::string& file_name, const ImportOptions& options) {
  FileGuard file{FOPEN(file_name)};
  open_games_table();
  sweep(file.handle, options);
}

void import_and_aggregate(const std::string& file_name, RunCounts* counts, const ImportOptions& options) {
  import_pgn_fast(file_name, options);
  if (counts) counts->games = db_table()->row_count();
  aggregate_players(options.threads);
  if (counts) counts->players = db_table()->row_count();
}
