// A table of fixed-width rows kept in memory, with its orders and its
// position.  Rows only grow until the table is dropped.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/keyed_hash.h"
#include "app/text_helpers.h"
#include "platform/growable_memory.h"

struct FieldDef {
  const char* name;
  char kind;  // 'C' character, 'N' numeric
  int width;
  int decimals;
};

class Table {
 public:
  // The key of a look-up order for one row, written to `out` (key_width bytes).
  using KeyFn = void (*)(const Table& table, std::uint32_t row, char* out);

  static constexpr std::uint32_t kNoRow = UINT32_MAX;

  explicit Table(std::vector<FieldDef> fields);

  int field_count() const { return static_cast<int>(fields_.size()); }
  const FieldDef& field(int i) const { return fields_[i]; }
  const std::string& field_name_upper(int i) const { return upper_names_[i]; }
  int field_index(std::string_view name) const;  // -1 when there is none

  std::uint32_t row_count() const { return rows_; }
  std::uint32_t append_blank();
  // Appends `n` blank rows at once, blanked on `threads` threads, and gives
  // the first; the last becomes the current row.  Rows from the first on
  // may then be filled from several threads, each row by one of them.
  std::uint32_t append_blank_rows(std::uint32_t n, unsigned threads);
  // Appends copies of every row of `from`, a table of the same fields, as
  // append_blank and assignments would; the last becomes the current row.
  void append_rows(const Table& from);
  // Room for `rows` rows in all, so that appending up to them grows nothing.
  // Growing copies no row once the rows take megabytes
  // (platform/growable_memory.h), but it may move them all.  Throws
  // std::bad_alloc, the rows unchanged, when the system refuses the memory.
  void reserve(std::uint32_t rows);
  // Makes room for `rows` more rows and gives the memory they will take, for
  // a caller that has it made resident ahead of the writes
  // (platform/memory_advice.h); valid until the table grows past its room.
  // The room grows at least twofold, so that a caller that asks a little
  // more each time still makes the table grow only a bounded number of times.
  std::pair<void*, std::size_t> memory_for_next_rows(std::uint32_t rows);
  // The rows that fit before the table must grow.
  std::uint64_t room_rows() const { return data_.capacity() / record_size_; }
  // Empties a scratch table for its next use, keeping its memory.  The run's
  // own tables are never emptied: they only grow until they are dropped.
  void discard_rows();
  std::string_view text(std::uint32_t row, int field) const {
    return std::string_view(cell(row, field), fields_[field].width);
  }
  std::int64_t number(std::uint32_t row, int field) const {
    std::int64_t v;
    std::memcpy(&v, cell(row, field), sizeof v);
    return v;
  }
  void put_text(std::uint32_t row, int field, std::string_view value);
  // Raises the data-width error when the value does not fit.
  void put_number(std::uint32_t row, int field, const Number& value);
  // The same without the error, for a caller that raises it itself: false,
  // and the field unchanged, when the value does not fit.
  bool try_put_number(std::uint32_t row, int field, const Number& value);

  // Position: the current row, or the end of the table (kNoRow).
  std::uint32_t current() const { return current_; }
  bool eof() const { return current_ == kNoRow; }
  void go_top();
  void skip();
  // Stands at the end of the table, as after a skip past the last row.
  void go_end();
  // The rows that go_top and skip walk, in order: the controlling sorted
  // order's sequence; nullptr where they walk in row order (without an
  // order, or under a look-up order).
  const std::vector<std::uint32_t>* walked_sequence() const;

  // A look-up order: exact matches on a key of fixed width, found through
  // the keyed hash under `hash_key`, which the order keeps.  It arranges the
  // rows in row order, a sequence nobody sees.  It becomes controlling.
  // Only a seek needs its keys, so a row is keyed at the first seek after
  // its append, under what its fields hold then: a table filled in bulk and
  // never searched keys no row.
  void create_lookup_order(std::string name, std::string key_text, KeyFn key, int key_width,
                           const HashKey& hash_key);
  // Goes to the row whose key equals `key` in all its bytes; at the end of the
  // table, and false, when none does.
  bool seek(std::string_view key);
  // The controlling look-up order's hash key; nullptr when there is none.
  const HashKey* lookup_hash_key() const;
  // The longest run of consecutive taken buckets of the controlling look-up
  // order, every row keyed: the most probes that one seek can make.  0 when
  // there is none.
  std::size_t longest_probe_run();

  // An order given by its sequence of rows; it replaces an order of the same
  // name, becomes controlling and the table goes to its first row.
  void set_sorted_order(std::string name, std::string key_text, std::vector<std::uint32_t> sequence);

  // Forgets the orders and the position: what closing the table does.
  void close();

 private:
  struct Order {
    std::string name;
    std::string key_text;
    std::vector<std::uint32_t> sequence;  // sorted orders only: a look-up order walks in row order
    // Look-up orders only.
    KeyFn key = nullptr;
    int key_width = 0;
    HashKey hash_key;
    std::string keys;                    // key_width bytes for each keyed row, rows 0 on
    std::vector<std::uint32_t> hashes;   // the bucket hash of each keyed row, so growth hashes no key again
    std::vector<std::uint32_t> buckets;  // open addressing: row + 1, 0 when empty (not "slots": a Qt macro)
  };

  char* cell(std::uint32_t row, int field) { return data_.data() + std::size_t(row) * record_size_ + offsets_[field]; }
  const char* cell(std::uint32_t row, int field) const {
    return data_.data() + std::size_t(row) * record_size_ + offsets_[field];
  }
  std::size_t used_bytes() const { return std::size_t(rows_) * record_size_; }
  Order* controlling() { return controlling_ < 0 ? nullptr : &orders_[controlling_]; }
  const Order* controlling() const { return controlling_ < 0 ? nullptr : &orders_[controlling_]; }
  void grow_to(std::uint64_t rows);
  void index_new_rows(Order& order);
  void insert_key(Order& order, std::uint32_t row);

  std::vector<FieldDef> fields_;
  std::vector<std::string> upper_names_;
  std::vector<std::size_t> offsets_;
  std::size_t record_size_ = 0;
  std::vector<char> blank_record_;
  GrowableMemory data_;  // rows_ records, then room
  std::uint32_t rows_ = 0;

  std::vector<Order> orders_;
  int controlling_ = -1;
  std::uint32_t current_ = kNoRow;
  std::size_t cursor_ = 0;  // position of current_ in the walked sequence, or its row
};

