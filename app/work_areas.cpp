// The tables of the process, the work areas they are opened in, and the
// row and field operations on the current one.
#include "app/work_areas.h"

#include <map>
#include <memory>
#include <string>

namespace {

// Area numbers run from 1 to kAreas, and areas has kAreas + 1 slots so that a number indexes it
// directly; db_select never makes slot 0 current.
constexpr int kAreas = 256;

// by_name owns every table, while areas holds only pointers into it. For that reason db_drop must
// clear each area slot that points at a table before erasing the table. Otherwise db_table would
// later hand out a pointer to a freed table.
struct Tables {
  std::map<std::string, std::unique_ptr<Table>> by_name;
  Table* areas[kAreas + 1] = {};
  int current = 1;
};

Tables& tables() {
  static Tables t;
  return t;
}

// "mem:" matches in any case; the rest of the name is exact.
std::string table_key(std::string_view name) {
  std::string key(name);
  // OR-ing with 32 lowers an ASCII capital, so "MEM:x" and "Mem:x" both become "mem:x". The colon
  // must match exactly, and a name shorter than four bytes is left as it is.
  if (key.size() >= 4 && (key[0] | 32) == 'm' && (key[1] | 32) == 'e' && (key[2] | 32) == 'm' && key[3] == ':')
    key.replace(0, 4, "mem:");
  return key;
}

const std::string& blanks() {
  // field_get_text slices this string to a field's width at the end of a table, so a blank read is
  // never longer than 256 bytes.
  static const std::string b(256, ' ');
  return b;
}

}  // namespace

bool db_create(std::string_view name, const std::vector<FieldDef>& fields) {
  std::string key = table_key(name);
  auto& by_name = tables().by_name;
  // A duplicate name leaves the existing table and its rows untouched.
  if (by_name.count(key)) return false;
  by_name[key] = std::make_unique<Table>(fields);
  return true;
}

void db_select(std::string_view area) {
  int n = 0;
  // Only leading digits count: "12a" selects 12. For "", "0" and "257", current stays unchanged;
  // "257" breaks at n = 257 once it passes kAreas. The early break also keeps n from overflowing
  // on a long run of digits.
  for (char c : area) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > kAreas) break;
  }
  if (n >= 1 && n <= kAreas) tables().current = n;
}

void db_use(std::string_view name) {
  auto& t = tables();
  auto it = t.by_name.find(table_key(name));
  // An unknown name leaves whatever the current area held.
  if (it == t.by_name.end()) return;
  t.areas[t.current] = it->second.get();
  it->second->go_top();
}

Table* db_table() {
  auto& t = tables();
  return t.areas[t.current];
}

void db_go_top() {
  if (Table* t = db_table()) t->go_top();
}

void db_skip() {
  if (Table* t = db_table()) t->skip();
}

bool db_eof() {
  Table* t = db_table();
  return !t || t->eof();
}

void db_append_blank() {
  if (Table* t = db_table()) t->append_blank();
}

std::string_view field_get_text(int field) {
  Table* t = db_table();
  if (!t) return {};
  if (t->eof()) return std::string_view(blanks()).substr(0, t->field(field).width);
  return t->text(t->current(), field);
}

std::int64_t field_get_number(int field) {
  Table* t = db_table();
  return !t || t->eof() ? 0 : t->number(t->current(), field);
}

void field_put(int field, std::string_view value) {
  Table* t = db_table();
  if (t && !t->eof()) t->put_text(t->current(), field, value);
}

void field_put(int field, const Number& value) {
  Table* t = db_table();
  if (t && !t->eof()) t->put_number(t->current(), field, value);
}

bool db_seek(std::string_view key) {
  Table* t = db_table();
  return t && t->seek(key);
}

void db_close_area() {
  auto& t = tables();
  // This empties the slot and closes the table. The table and its rows stay in by_name until
  // db_drop.
  if (Table* table = t.areas[t.current]) table->close();
  t.areas[t.current] = nullptr;
}

void db_close_all() {
  auto& t = tables();
  // Slot 0 is included too, so every slot ends up empty.
  for (Table*& area : t.areas) {
    if (area) area->close();
    area = nullptr;
  }
}

bool db_drop(std::string_view name) {
  auto& t = tables();
  auto it = t.by_name.find(table_key(name));
  if (it == t.by_name.end()) return false;
  for (Table*& area : t.areas)
    if (area == it->second.get()) area = nullptr;
  t.by_name.erase(it);
  return true;
}
