// The fixed-width tables: rows held as records in one block of memory that
// grows geometrically, and past a few megabytes without copying them,
// look-up orders kept by open addressing, and the position through the
// controlling order.
#include "app/table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "app/field_rules.h"
#include "platform/runtime_error.h"
#include "platform/worker_threads.h"

namespace {

// Field names are held, and matched, in upper case.
char upper_byte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The bucket hash of a look-up order's key: 32 bits of the keyed hash, which
// spread 2^31 rows, more players than memory holds, at the order's load of
// at most a half.  A player key takes the path made for its 25 bytes; both
// give the same value.
std::uint32_t bucket_hash(const HashKey& hash_key, const char* key, int width) {
  std::uint64_t h =
      width == 25 ? keyed_hash_25(hash_key, key) : keyed_hash(hash_key, key, static_cast<std::size_t>(width));
  return static_cast<std::uint32_t>(h);
}

}  // namespace

// Numeric fields are held as 64-bit whole numbers, whatever their width; a
// blank numeric field and 0 read alike, so nothing tells them apart.  A
// numeric width outside 1 to kMaxNumericWidth is refused: a wider field's
// bounds overflow 64 bits, and the field rules know no other widths.
Table::Table(std::vector<FieldDef> fields) : fields_(std::move(fields)) {
  for (const FieldDef& f : fields_) {
    if (f.kind == 'N' && !is_numeric_width(f.width))
      throw std::invalid_argument(std::string("numeric field ") + f.name + " of width " + std::to_string(f.width));
    offsets_.push_back(record_size_);
    record_size_ += f.kind == 'N' ? sizeof(std::int64_t) : static_cast<std::size_t>(f.width);
    std::string upper = f.name;
    for (char& c : upper) c = upper_byte(c);
    upper_names_.push_back(upper);
  }
  blank_record_.assign(record_size_, ' ');
  for (int i = 0; i < field_count(); ++i)
    if (fields_[i].kind == 'N') std::memset(blank_record_.data() + offsets_[i], 0, sizeof(std::int64_t));
}

int Table::field_index(std::string_view name) const {
  for (int i = 0; i < field_count(); ++i) {
    const std::string& upper = upper_names_[i];
    if (upper.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k) same = upper_byte(name[k]) == upper[k];
    if (same) return i;
  }
  return -1;
}

// A large table gets huge pages, after each growth too: first writes to
// fresh memory are what filling a table of a million rows costs most.
void Table::reserve(std::uint32_t rows) {
  std::size_t bytes = std::size_t(rows) * record_size_;
  if (bytes <= data_.capacity()) return;
  data_.reserve(bytes);
  if (data_.capacity() >= (std::size_t(4) << 20)) data_.advise_huge_pages();
}

std::pair<void*, std::size_t> Table::memory_for_next_rows(std::uint32_t rows) {
  std::size_t bytes = std::size_t(rows) * record_size_;
  if (used_bytes() + bytes > data_.capacity()) grow_to(std::uint64_t(rows_) + rows);
  return {data_.data() + used_bytes(), bytes};
}

// Geometric growth: room for at least twice the rows there is room for now,
// within the 2^32 - 1 rows a row number can name.  More rows than that are
// memory the table cannot have.
void Table::grow_to(std::uint64_t rows) {
  if (rows > UINT32_MAX) throw std::bad_alloc();
  std::uint64_t room = std::max<std::uint64_t>(rows, 2 * room_rows());
  reserve(static_cast<std::uint32_t>(std::min<std::uint64_t>(room, UINT32_MAX)));
}

void Table::discard_rows() {
  rows_ = 0;
  for (Order& order : orders_) {
    order.sequence.clear();
    order.keys.clear();
    order.hashes.clear();
    std::fill(order.buckets.begin(), order.buckets.end(), 0);
  }
  current_ = kNoRow;
  cursor_ = 0;
}

// A row appended while a sorted order controls stands outside its sequence:
// the next skip reaches the end of the table.
std::uint32_t Table::append_blank() {
  if (used_bytes() + record_size_ > data_.capacity()) grow_to(std::uint64_t(rows_) + 1);
  std::memcpy(data_.data() + used_bytes(), blank_record_.data(), record_size_);
  current_ = rows_++;
  const std::vector<std::uint32_t>* sequence = walked_sequence();
  cursor_ = sequence ? sequence->size() : current_;
  return current_;
}

std::uint32_t Table::append_blank_rows(std::uint32_t n, unsigned threads) {
  if (n == 0) return rows_;
  if (std::uint64_t(rows_) + n > UINT32_MAX) throw std::bad_alloc();
  if (used_bytes() + std::size_t(n) * record_size_ > data_.capacity()) grow_to(std::uint64_t(rows_) + n);
  char* const first = data_.data() + used_bytes();
  run_jobs(threads, [&](unsigned t) {
    const Stretch st = stretch_of(n, threads, t);
    for (std::size_t r = st.from; r < st.to; ++r)
      std::memcpy(first + r * record_size_, blank_record_.data(), record_size_);
  });
  const std::uint32_t first_row = rows_;
  rows_ += n;
  current_ = rows_ - 1;
  const std::vector<std::uint32_t>* sequence = walked_sequence();
  cursor_ = sequence ? sequence->size() : current_;
  return first_row;
}

void Table::append_rows(const Table& from) {
  if (from.rows_ == 0) return;
  if (used_bytes() + from.used_bytes() > data_.capacity()) grow_to(std::uint64_t(rows_) + from.rows_);
  std::memcpy(data_.data() + used_bytes(), from.data_.data(), from.used_bytes());
  rows_ += from.rows_;
  current_ = rows_ - 1;
  const std::vector<std::uint32_t>* sequence = walked_sequence();
  cursor_ = sequence ? sequence->size() + from.rows_ - 1 : current_;
}

void Table::put_text(std::uint32_t row, int field, std::string_view value) {
  store_text(cell(row, field), fields_[field].width, value);
}

void Table::put_number(std::uint32_t row, int field, const Number& value) {
  if (!try_put_number(row, field, value)) raise_error(data_width_error(upper_names_[field]));
}

bool Table::try_put_number(std::uint32_t row, int field, const Number& value) {
  std::int64_t stored;
  if (!number_for_field(value, fields_[field].width, &stored)) return false;
  std::memcpy(cell(row, field), &stored, sizeof stored);
  return true;
}

const std::vector<std::uint32_t>* Table::walked_sequence() const {
  const Order* order = controlling();
  return order && !order->key ? &order->sequence : nullptr;
}

void Table::go_top() {
  cursor_ = 0;
  const std::vector<std::uint32_t>* sequence = walked_sequence();
  std::size_t count = sequence ? sequence->size() : rows_;
  current_ = count == 0 ? kNoRow : sequence ? (*sequence)[0] : 0;
}

void Table::skip() {
  if (current_ == kNoRow) return;
  ++cursor_;
  const std::vector<std::uint32_t>* sequence = walked_sequence();
  if (sequence)
    current_ = cursor_ < sequence->size() ? (*sequence)[cursor_] : kNoRow;
  else
    current_ = cursor_ < rows_ ? static_cast<std::uint32_t>(cursor_) : kNoRow;
}

void Table::go_end() {
  current_ = kNoRow;
  const std::vector<std::uint32_t>* sequence = walked_sequence();
  cursor_ = sequence ? sequence->size() : rows_;
}

void Table::create_lookup_order(std::string name, std::string key_text, KeyFn key, int key_width,
                                const HashKey& hash_key) {
  Order order;
  order.name = std::move(name);
  order.key_text = std::move(key_text);
  order.key = key;
  order.key_width = key_width;
  order.hash_key = hash_key;
  order.buckets.assign(64, 0);
  orders_.push_back(std::move(order));
  controlling_ = static_cast<int>(orders_.size()) - 1;
  go_top();
}

void Table::insert_key(Order& order, std::uint32_t row) {
  if ((order.hashes.size() + 1) * 2 > order.buckets.size()) {
    std::vector<std::uint32_t> old;
    old.swap(order.buckets);
    order.buckets.assign(old.size() * 2, 0);
    std::size_t mask = order.buckets.size() - 1;
    for (std::uint32_t entry : old) {
      if (entry == 0) continue;
      std::size_t s = order.hashes[entry - 1] & mask;
      while (order.buckets[s] != 0) s = (s + 1) & mask;
      order.buckets[s] = entry;
    }
  }
  std::size_t at = order.keys.size();
  order.keys.resize(at + order.key_width);
  order.key(*this, row, order.keys.data() + at);
  std::uint32_t hash = bucket_hash(order.hash_key, order.keys.data() + at, order.key_width);
  order.hashes.push_back(hash);
  std::size_t mask = order.buckets.size() - 1;
  std::size_t s = hash & mask;
  while (order.buckets[s] != 0) s = (s + 1) & mask;
  order.buckets[s] = row + 1;
}

// A look-up order takes in the rows appended since it last looked, under the
// key of what was written into them meanwhile.
void Table::index_new_rows(Order& order) {
  while (order.hashes.size() < rows_) insert_key(order, static_cast<std::uint32_t>(order.hashes.size()));
}

bool Table::seek(std::string_view key) {
  Order* order = controlling();
  current_ = kNoRow;
  if (!order || !order->key || key.size() != static_cast<std::size_t>(order->key_width)) return false;
  index_new_rows(*order);
  std::size_t mask = order->buckets.size() - 1;
  const std::uint32_t hash = bucket_hash(order->hash_key, key.data(), order->key_width);
  for (std::size_t s = hash & mask; order->buckets[s] != 0; s = (s + 1) & mask) {
    std::uint32_t row = order->buckets[s] - 1;
    const char* row_key = order->keys.data() + std::size_t(row) * order->key_width;
    if (order->hashes[row] == hash && std::memcmp(row_key, key.data(), key.size()) == 0) {
      current_ = row;
      cursor_ = row;  // a look-up order arranges the rows in row order
      return true;
    }
  }
  return false;
}

const HashKey* Table::lookup_hash_key() const {
  const Order* order = controlling();
  return order && order->key ? &order->hash_key : nullptr;
}

// A run that wraps past the last bucket goes on at the first; at most half
// the buckets are taken, so some bucket is empty.
std::size_t Table::longest_probe_run() {
  Order* order = controlling();
  if (!order || !order->key) return 0;
  index_new_rows(*order);
  const std::vector<std::uint32_t>& b = order->buckets;
  std::size_t first_empty = 0;
  while (first_empty < b.size() && b[first_empty] != 0) ++first_empty;
  std::size_t longest = 0, run = 0;
  for (std::size_t i = 1; i <= b.size(); ++i) {
    run = b[(first_empty + i) % b.size()] != 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

void Table::set_sorted_order(std::string name, std::string key_text, std::vector<std::uint32_t> sequence) {
  Order order;
  order.name = std::move(name);
  order.key_text = std::move(key_text);
  order.sequence = std::move(sequence);
  int at = -1;
  for (int i = 0; i < static_cast<int>(orders_.size()); ++i)
    if (orders_[i].name == order.name) at = i;
  if (at < 0) {
    orders_.push_back(std::move(order));
    at = static_cast<int>(orders_.size()) - 1;
  } else {
    orders_[at] = std::move(order);
  }
  controlling_ = at;
  go_top();
}

void Table::close() {
  orders_.clear();
  controlling_ = -1;
  current_ = kNoRow;
  cursor_ = 0;
}

