#pragma once
// Our JSON layer: an ordered value tree with source positions, a strict
// parser over nlohmann's SAX interface, and the two-space pretty writer used
// by every JSON file the program writes.
//
// Why not nlohmann's DOM: it keeps only the last of duplicate keys and sorts
// object keys. Records need members in order of appearance, every duplicate
// kept (so a record reader can refuse "duplicate field" while a map can let
// the last one win) and positions for error texts.
//
// Reading:
//   Result<Value> doc = json::parse(text);
//   on failure the text is "<message> at line L column C".
// The tree is then read into records with the rules of src/catalog/read.hpp
// (json::Value is also the tree that TOML documents are turned into there).
//
// Writing:
//   json::Writer w;
//   w.begin_object().key("entries").begin_array().end_array().end_object();
//   std::string text = w.take();   // "{\n  \"entries\": []\n}"
// Members and elements each stand on their own line, indented by two spaces
// per level; "key": value; empty containers are [] and {}; no newline at the
// end. Keys are written in the order given.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace vorflux::json {

// A place in the source text: line and column counted from 1; 0 means
// unknown. JSON columns count bytes, TOML columns count characters.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool known() const { return line != 0; }
  bool operator==(const Position&) const = default;
};

// The first and the last character of a token or container, both inclusive.
struct Span {
  Position begin;
  Position end;
  bool known() const { return begin.known(); }
  bool operator==(const Span&) const = default;
};

enum class Kind { null, boolean, integer, floating, string, array, object };

// A whole number of any sign that fits in 64 bits, signed or unsigned.
struct Integer {
  bool negative = false;
  std::uint64_t magnitude = 0;  // absolute value
  bool operator==(const Integer&) const = default;
};

struct Member;

// One JSON (or TOML) value. Objects keep their members in source order with
// duplicates; scalars keep the value as read. Plain value: copies are deep.
class Value {
 public:
  Value() = default;  // null
  static Value make_null();
  static Value make_bool(bool b);
  static Value make_integer(Integer i);
  static Value make_int(std::int64_t i);
  static Value make_uint(std::uint64_t u);
  static Value make_float(double d);
  static Value make_string(std::string s);
  static Value make_array();
  static Value make_array(std::vector<Value> items);
  static Value make_object();
  static Value make_object(std::vector<Member> members);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::null; }
  bool is_bool() const { return kind_ == Kind::boolean; }
  bool is_integer() const { return kind_ == Kind::integer; }
  bool is_float() const { return kind_ == Kind::floating; }
  bool is_string() const { return kind_ == Kind::string; }
  bool is_array() const { return kind_ == Kind::array; }
  bool is_object() const { return kind_ == Kind::object; }

  // The stored value; meaningful only for the matching kind.
  bool as_bool() const { return bool_; }
  Integer as_integer() const { return int_; }
  double as_float() const { return float_; }
  const std::string& as_string() const { return string_; }
  const std::vector<Value>& items() const { return items_; }
  const std::vector<Member>& members() const { return members_; }
  std::vector<Value>& items() { return items_; }
  std::vector<Member>& members() { return members_; }

  // The integer when it fits the type, else none (also for other kinds).
  std::optional<std::uint64_t> as_u64() const;
  std::optional<std::int64_t> as_i64() const;

  // The value of the first member named `key`, or null when there is none.
  const Value* find(std::string_view key) const;

  // Where the value stands in its source (unknown for built trees).
  Span span;

  bool operator==(const Value& other) const;  // compares content, not spans

 private:
  Kind kind_ = Kind::null;
  bool bool_ = false;
  Integer int_;
  double float_ = 0;
  std::string string_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

struct Member {
  std::string key;
  Span key_span;  // the key as written, quotes included
  Value value;
  bool operator==(const Member& other) const { return key == other.key && value == other.value; }
};

// Defined once Member is complete: they build and destroy its vector.
inline Value Value::make_null() { return Value(); }
inline Value Value::make_array() { return make_array(std::vector<Value>()); }
inline Value Value::make_object() { return make_object(std::vector<Member>()); }

// Deepest nesting of arrays and objects that parse() accepts.
inline constexpr int max_depth = 128;

// Parses one JSON text (RFC 8259) into a tree: one value followed by nothing
// but blanks, tabs, carriage returns and line feeds. Refuses a byte-order
// mark, comments, invalid UTF-8, numbers too large for a double and nesting
// deeper than max_depth. Error texts end in " at line L column C" (the
// column of the offending byte, counted from 1, or 0 at a line's start).
[[nodiscard]] Result<Value> parse(std::string_view text);

// Appends " at line L column C" for a known position (L, C of `at`).
std::string with_position(std::string message, Position at);

// For code that runs nlohmann's parser itself (a filtered parse):
//
// BlankedIterator hands it the text with every tab, carriage return and line
// feed outside strings turned into a blank, which means the same to JSON.
// The parser's error message echoes every byte of what it read since the
// last scalar, a control character as eight ("<U+000A>"); so a text of
// line feeds would cost eight times its size just to build the message.
// Given a cursor, the iterator keeps it at the byte after the last one read.
//
// Given a Squeeze, it also leaves out the middle of every long run of bytes
// that mean nothing to the parser but their count: blanks outside strings,
// printable ASCII other than quote and backslash inside them, and the digits
// of a number outside its exponent (of those it keeps 400, so a number whose
// digits before the point alone are too large stays too large). The parser
// then never holds a long token. Its strings are shorter and some numbers
// smaller; and the squeezed text fails wherever and however the whole one
// fails, but at a number that only all its digits make too large (a long
// run of digits with a negative exponent, or a long fraction of zeros with
// a large exponent): there the whole text fails, while the squeezed one reads
// on and passes or fails further on. So it is a cheap first pass, whose error
// offsets are the parser's plus `skipped`.
struct Squeeze {
  const char* end = nullptr;  // the end of the text
  std::size_t skipped = 0;    // bytes left out so far
  bool any() const { return skipped != 0; }
};

class BlankedIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  BlankedIterator() = default;
  BlankedIterator(const char* p, const char** cursor = nullptr) : p_(p), cursor_(cursor) {}
  BlankedIterator(const char* p, Squeeze* squeeze) : p_(p), squeeze_(squeeze) {}
  char operator*() const {
    const char c = *p_;
    return !in_string_ && is_blank(c) ? ' ' : c;
  }
  BlankedIterator& operator++() {
    const Run run = step_over(*p_++);
    if (squeeze_ != nullptr) squeeze(run);
    if (cursor_ != nullptr) *cursor_ = p_;
    return *this;
  }
  BlankedIterator operator++(int) {
    BlankedIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const BlankedIterator& o) const { return p_ == o.p_; }

 private:
  enum class Run : unsigned char { none, blank, digit, text };
  static constexpr std::size_t kKeptRun = 16;
  // More digits than a double's range: 400 digits before the point are
  // too large, unless a negative exponent scales them down.
  static constexpr std::size_t kKeptDigits = 400;
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static bool is_plain(char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }
  static bool continues(Run kind, char c) {
    return kind == Run::blank ? is_blank(c) : kind == Run::digit ? is_digit(c) : is_plain(c);
  }

  // Follows strings, escapes and exponents past `c`; says which kind of run
  // `c` may continue.
  Run step_over(char c) {
    if (in_string_) return step_in_string(c);
    in_string_ = c == '"';
    const bool in_exponent = exponent_;
    exponent_ = c == 'e' || c == 'E' || (exponent_ && (is_digit(c) || c == '+' || c == '-'));
    if (is_blank(c)) return Run::blank;
    if (is_digit(c) && !in_exponent) return Run::digit;
    return Run::none;
  }
  Run step_in_string(char c) {
    if (escaped_) {
      escaped_ = false;  // never counted: the four digits after a u escape are all read
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      in_string_ = false;
    } else if (is_plain(c)) {
      return Run::text;
    }
    return Run::none;
  }

  // Counts the run that `run` continues or starts; once it is as long as
  // its kind keeps, leaves out the rest of it.
  void squeeze(Run run) {
    run_length_ = run == Run::none ? 0 : run == run_ ? run_length_ + 1 : 1;
    run_ = run;
    if (run == Run::none || run_length_ < kept_length(run)) return;
    const char* rest_end = p_;
    while (rest_end != squeeze_->end && continues(run, *rest_end)) ++rest_end;
    squeeze_->skipped += static_cast<std::size_t>(rest_end - p_);
    p_ = rest_end;
  }
  static std::size_t kept_length(Run run) { return run == Run::digit ? kKeptDigits : kKeptRun; }

  const char* p_ = nullptr;
  const char** cursor_ = nullptr;
  Squeeze* squeeze_ = nullptr;
  std::size_t run_length_ = 0;
  Run run_ = Run::none;
  bool in_string_ = false;
  bool escaped_ = false;
  bool exponent_ = false;  // outside strings, after an 'e' or 'E'
};

// nlohmann's message `what` in our words: without its prefix and without
// its echo of the text, at most a line long.
std::string parser_message(std::string_view what);
// The same about byte `offset` of `text`, then " at line L column C".
std::string parser_error_text(std::string_view what, std::string_view text, std::size_t offset);

// Number forms. A float written by the writer: the shortest text that reads
// back as the same double, with ".0" on whole numbers and an exponent only
// for very large or small magnitudes (1e16, 1.5e-7); non-finite values have
// no JSON form and are written as null.
std::string format_float(double d);
// A float as described in error texts: plain decimal, never an exponent,
// always with a decimal point ("2.0", "0.0000001"); "NaN", "inf", "-inf".
std::string describe_float(double d);

// Streaming pretty writer. Calls must form one well-nested value: inside an
// object, key() before each member value. Strings get the standard escapes
// (quote, backslash, control characters); bytes that are not valid UTF-8 are
// written as U+FFFD so the output always reads back.
class Writer {
 public:
  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);
  Writer& null();
  Writer& boolean(bool b);
  Writer& integer(std::int64_t i);
  Writer& unsigned_integer(std::uint64_t u);
  Writer& number(double d);  // format_float, or null when not finite
  Writer& string(std::string_view s);
  Writer& value(const Value& v);  // a whole tree, keys in member order

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void newline_indent();
  std::string out_;
  std::vector<bool> has_items_;  // per open container: anything written yet
  bool after_key_ = false;
};

// The pretty text of a whole tree.
std::string to_pretty(const Value& v);

// A JSON string literal with the writer's escapes, quotes included.
std::string quote(std::string_view s);

}  // namespace vorflux::json
