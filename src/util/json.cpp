/*
 * Reads JSON text into a tree of values that remember their line and column, and writes such
 * trees, or values given one by one, back as indented text. For reading, parse() runs nlohmann's
 * SAX parser over the text; a handler builds the tree from its events and finds each token's place
 * through a cursor shared with the iterator. Errors leave as short messages ending in a position.
 * Writing goes through a Writer that tracks the open containers to place commas and line breaks,
 * with floats in their shortest form that reads back unchanged.
 */
#include "util/json.hpp"

#include "util/utf8.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

namespace vorflux::json {

// ---------------------------------------------------------------------------
// Value

Value Value::make_bool(bool b) {
  Value v;
  v.kind_ = Kind::boolean;
  v.bool_ = b;
  return v;
}

// A zero loses its sign here, so -0 and 0 compare equal and are written alike. The makers for
// signed and unsigned input both end in this one.
Value Value::make_integer(Integer i) {
  Value v;
  v.kind_ = Kind::integer;
  if (i.magnitude == 0) i.negative = false;
  v.int_ = i;
  return v;
}

Value Value::make_int(std::int64_t i) {
  Integer n;
  n.negative = i < 0;
  // Subtracting as unsigned wraps instead of overflowing. For INT64_MIN the cast gives 2^63, and 0
  // - 2^63 wraps to 2^63 again, the right magnitude; negating the signed value would be undefined.
  n.magnitude = n.negative ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
  return make_integer(n);
}

Value Value::make_uint(std::uint64_t u) { return make_integer(Integer{false, u}); }

Value Value::make_float(double d) {
  Value v;
  v.kind_ = Kind::floating;
  v.float_ = d;
  return v;
}

Value Value::make_string(std::string s) {
  Value v;
  v.kind_ = Kind::string;
  v.string_ = std::move(s);
  return v;
}

Value Value::make_array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::array;
  v.items_ = std::move(items);
  return v;
}

Value Value::make_object(std::vector<Member> members) {
  Value v;
  v.kind_ = Kind::object;
  v.members_ = std::move(members);
  return v;
}

// Empty for a negative number and for every other kind. A float is not converted, even when it is
// whole, such as 5.0.
std::optional<std::uint64_t> Value::as_u64() const {
  if (kind_ != Kind::integer || int_.negative) return std::nullopt;
  return int_.magnitude;
}

std::optional<std::int64_t> Value::as_i64() const {
  if (kind_ != Kind::integer) return std::nullopt;
  constexpr std::uint64_t max_pos = static_cast<std::uint64_t>(INT64_MAX);
  if (!int_.negative) {
    if (int_.magnitude > max_pos) return std::nullopt;
    return static_cast<std::int64_t>(int_.magnitude);
  }
  // The negative side reaches one further than the positive: a magnitude of 2^63 is still valid.
  // It has no positive int64 to negate, so it is returned as a constant, while smaller ones are
  // cast first and then negated.
  if (int_.magnitude > max_pos + 1) return std::nullopt;
  if (int_.magnitude == max_pos + 1) return INT64_MIN;
  return -static_cast<std::int64_t>(int_.magnitude);
}

// Searches in stored order, so the first of several equal keys wins. A value built as another kind
// has no members and gives null. The pointer leads into this tree and lasts only as long as the
// member stays in place.
const Value* Value::find(std::string_view key) const {
  for (const Member& m : members_)
    if (m.key == key) return &m.value;
  return nullptr;
}

// Kinds must match, so the integer 1 and the float 1.0 differ. Members are compared in order: the
// same keys in another order make a different object. The value's own span takes no part, and a
// NaN is unequal even to itself.
bool Value::operator==(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::null: return true;
    case Kind::boolean: return bool_ == other.bool_;
    case Kind::integer: return int_ == other.int_;
    case Kind::floating: return float_ == other.float_;
    case Kind::string: return string_ == other.string_;
    case Kind::array: return items_ == other.items_;
    case Kind::object: return members_ == other.members_;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

// Turns byte offsets into line and column; offsets must not go backwards.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}

  // Position of the byte at `offset` (column counted from 1).
  Position at_byte(std::size_t offset) {
    advance(offset);
    return {line_, static_cast<std::uint32_t>(offset - line_start_ + 1)};
  }
  // Position of the end of what was read up to `offset` (exclusive): the
  // column of the last byte read on that line, 0 at a line's start.
  Position after(std::size_t offset) {
    advance(offset);
    return {line_, static_cast<std::uint32_t>(offset - line_start_)};
  }

 private:
  // Clamps the caller's own variable, so the column is worked out from the clamped offset as well.
  // With rising offsets each byte is looked at once, which keeps a whole parse linear in the
  // text's length.
  void advance(std::size_t& offset) {
    if (offset > text_.size()) offset = text_.size();
    if (offset < done_) {  // asked for an earlier place: count again
      done_ = 0;
      line_start_ = 0;
      line_ = 1;
    }
    for (; done_ < offset; ++done_) {
      if (text_[done_] == '\n') {
        ++line_;
        // The newline still belongs to the line it ends; the next line starts one byte later.
        line_start_ = done_ + 1;
      }
    }
  }
  std::string_view text_;
  std::size_t done_ = 0;
  std::size_t line_start_ = 0;
  std::uint32_t line_ = 1;
};

}  // namespace

// From what nlohmann says, e.g.
// "[json.exception.parse_error.101] parse error at line 1, column 6: syntax
// error while parsing value - invalid literal; last read: 'tru'; expected ..."
std::string parser_message(std::string_view what) {
  // Drops everything up to the first ": " after "parse error": the exception's tag and its
  // position. The position is added again by with_position in this program's own form.
  if (auto p = what.find("parse error"); p != std::string_view::npos) {
    if (auto colon = what.find(": ", p); colon != std::string_view::npos) what.remove_prefix(colon + 2);
  } else if (what.starts_with("[json.exception.")) {
    if (auto cut = what.find("] "); cut != std::string_view::npos) what.remove_prefix(cut + 2);
  }
  // The echo may be as long as the text read: left out, never copied.
  std::string_view head = what;
  std::string_view tail;
  constexpr std::string_view echo = "; last read: '";
  if (auto p = what.find(echo); p != std::string_view::npos) {
    head = what.substr(0, p);
    if (auto end = what.find("'; expected", p + echo.size()); end != std::string_view::npos) {
      // Resuming one byte after the match skips the closing quote and keeps "; expected ...". The
      // example above becomes "syntax error while parsing value - invalid literal; expected ...".
      tail = what.substr(end + 1);
    }
  }
  constexpr std::size_t kLine = 160;
  constexpr std::size_t kTaken = kLine + 4;  // enough to cut at a whole character
  std::string out(head.substr(0, kTaken));
  // The head was cut to kTaken, so this subtraction cannot wrap below zero.
  out += tail.substr(0, kTaken - out.size());
  if (out.size() > kLine) {
    // Byte 160 would be the first one dropped. While it is a UTF-8 continuation byte the cut moves
    // back to the character's first byte, so a three-byte character starting at 158 goes entirely.
    // The result is at most 160 bytes plus the dots.
    std::size_t cut = kLine;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    out.resize(cut);
    out += "...";
  }
  return out;
}

namespace {

// Looser than the grammar of a number, which is enough: it only finds the end of a number the
// lexer has already accepted.
bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The handler nlohmann calls for each event; returning false stops the parse. The events carry no
// offsets, so a token's start is found by scanning on from the end of the previous one, and its
// end from the cursor or the number's characters. Each handler that accepts a token must therefore
// move `prev_end_`, or the next token gets a wrong position.
class TreeBuilder {
 public:
  TreeBuilder(std::string_view text, const char** cursor)
      : text_(text), cursor_(cursor), lines_(text) {}

  // nlohmann SAX interface
  bool null() { return scalar(Value::make_null(), false); }
  bool boolean(bool b) { return scalar(Value::make_bool(b), false); }
  // `true` marks a number, whose end cannot be taken from the cursor.
  bool number_integer(std::int64_t i) { return scalar(Value::make_int(i), true); }
  bool number_unsigned(std::uint64_t u) { return scalar(Value::make_uint(u), true); }
  bool number_float(double d, const std::string&) {
    if (!std::isfinite(d)) {
      std::size_t begin = token_begin();
      // JSON can express neither infinity nor NaN, so such a value is refused here instead of
      // being stored and later written as null.
      error_ = with_position("number out of range", lines_.after(number_end(begin)));
      return false;
    }
    return scalar(Value::make_float(d), true);
  }
  bool string(std::string& s) { return scalar(Value::make_string(std::move(s)), false); }
  bool binary(nlohmann::json::binary_t&) { return false; }  // never produced for JSON text

  bool start_object(std::size_t) { return open(Value::make_object()); }
  bool start_array(std::size_t) { return open(Value::make_array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Adds the member at once with an empty value, which place() or current_slot() then fills
  // through back(). A repeated key is added again, not merged.
  bool key(std::string& k) {
    std::size_t begin = token_begin();
    std::size_t end = offset();
    Member m;
    m.key = std::move(k);
    m.key_span = {lines_.at_byte(begin), lines_.after(end)};
    stack_.back()->members().push_back(std::move(m));
    prev_end_ = end;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    // 406 is nlohmann's id for a number beyond the range of a double; the wording matches the one
    // used in number_float.
    std::string message = ex.id == 406 ? "number out of range" : parser_message(ex.what());
    error_ = with_position(std::move(message), lines_.after(std::min(position, text_.size())));
    return false;
  }

  Value take_root() { return std::move(root_); }
  std::string take_error() { return std::move(error_); }

 private:
  std::size_t offset() const { return static_cast<std::size_t>(*cursor_ - text_.data()); }

  // The first byte of the current token: what lies between the previous
  // token and this one can only be white space, commas and colons.
  std::size_t token_begin() {
    // In {"a": 1} the key ends at offset 4; skipping the colon and the space gives 6, where the 1
    // stands.
    std::size_t i = prev_end_;
    while (i < text_.size()) {
      char c = text_[i];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ',' && c != ':') break;
      ++i;
    }
    return i;
  }

  // The lexer reads one byte past a number; the number ends where its
  // characters end.
  std::size_t number_end(std::size_t begin) const {
    // In [12,3] the first number begins at 1 and ends at 3, even though the lexer has already read
    // the comma there.
    std::size_t i = begin;
    while (i < text_.size() && is_number_char(text_[i])) ++i;
    return i;
  }

  // Without an open container the value is the root. Otherwise it is appended to the innermost
  // array, or becomes the value of the member that key() added last.
  bool place(Value v, std::size_t end) {
    prev_end_ = end;
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Value* parent = stack_.back();
    if (parent->is_array()) {
      parent->items().push_back(std::move(v));
    } else {
      parent->members().back().value = std::move(v);
    }
    return true;
  }

  bool scalar(Value v, bool number) {
    // Both ends are worked out before place() moves `prev_end_`, from which the start is found.
    std::size_t begin = token_begin();
    std::size_t end = number ? number_end(begin) : offset();
    v.span = {lines_.at_byte(begin), lines_.after(end)};
    return place(std::move(v), end);
  }

  // The address of the value place() has just stored. It can be taken only afterwards, since the
  // value is moved into the tree and an array may have moved its items while growing.
  Value* current_slot() {
    if (stack_.empty()) return &root_;
    Value* parent = stack_.back();
    if (parent->is_array()) return &parent->items().back();
    return &parent->members().back().value;
  }

  bool open(Value v) {
    std::size_t begin = token_begin();
    // Checked before the container is stored, so at most max_depth are open at a time. This also
    // bounds the recursion of Writer::value over a parsed tree.
    if (static_cast<int>(stack_.size()) >= max_depth) {
      error_ = with_position("recursion limit exceeded", lines_.after(begin + 1));
      return false;
    }
    v.span.begin = lines_.at_byte(begin);
    // The container enters the tree while still empty and is filled in place through the pointer
    // pushed below. Passing begin + 1 as the end lets the search for its first child start just
    // after the bracket.
    place(std::move(v), begin + 1);
    stack_.push_back(current_slot());
    return true;
  }

  bool close() {
    std::size_t end = offset();
    // The end of the span is known only now, so it is written through the pointer before that is
    // popped.
    stack_.back()->span.end = lines_.after(end);
    stack_.pop_back();
    prev_end_ = end;
    return true;
  }

  std::string_view text_;
  // Where the read position is kept: a variable of parse(), which must outlive the builder.
  const char** cursor_;
  LineCounter lines_;
  // The offset just past the last token handled.
  std::size_t prev_end_ = 0;
  Value root_;
  // Open containers, outermost first. Pointers stay valid: a container is
  // only appended to while it is the innermost open one.
  std::vector<Value*> stack_;
  // Stays empty until a handler fails.
  std::string error_;
};

}  // namespace

std::string with_position(std::string message, Position at) {
  if (!at.known()) return message;
  return fmt::format("{} at line {} column {}", message, at.line, at.column);
}

// For a caller that holds only the exception's text and a byte offset. An offset past the end is
// taken as the end of the text.
std::string parser_error_text(std::string_view what, std::string_view text, std::size_t offset) {
  LineCounter lines(text);
  return with_position(parser_message(what), lines.after(std::min(offset, text.size())));
}

Result<Value> parse(std::string_view text) {
  // nlohmann's lexer skips a UTF-8 byte order mark silently, so these three bytes have to be
  // caught before it runs for such a text to be refused.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    return fail(with_position("expected value", {1, 1}));
  }
  // Shared by the first iterator and the builder, which reads its offsets from it; it has to exist
  // before both.
  const char* cursor = text.data();
  TreeBuilder builder(text, &cursor);
  BlankedIterator first(text.data(), &cursor);
  BlankedIterator last(text.data() + text.size());
  // Strict means that only white space may follow the top-level value; comments count as errors.
  bool ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  if (!ok) {
    std::string error = builder.take_error();
    // Covers a stop for which the handler left no message, so a failure never carries an empty
    // text.
    if (error.empty()) error = "invalid JSON";
    return fail(std::move(error));
  }
  return builder.take_root();
}

// ---------------------------------------------------------------------------
// Numbers

namespace {

// Shortest round-trip digits of a finite, non-zero |d| and the decimal
// exponent of the first digit: d = 0.d1d2d3... x 10^(point).
struct Digits {
  std::string digits;
  int point = 0;  // digits before the decimal point (may be <= 0 or > size)
};

// For 1234.5 to_chars gives 1.2345e+03: digits 12345, exponent 3, so point 4. For 0.00125 it gives
// 1.25e-03: digits 125 and point -2. The callers deal with zero and non-finite values before they
// come here.
Digits shortest_digits(double d) {
  char buf[64];
  // Without a precision to_chars writes the fewest digits that read back to the same double.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  Digits out;
  std::size_t e = s.find('e');
  std::string_view mantissa = s.substr(0, e);
  for (char c : mantissa)
    if (c != '.') out.digits += c;
  int exp = 0;
  std::string_view es = s.substr(e + 1);
  // from_chars does not accept a leading plus, which to_chars writes for exponents that are not
  // negative.
  if (!es.empty() && es[0] == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), exp);
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  out.point = exp + 1;
  return out;
}

}  // namespace

std::string format_float(double d) {
  if (!std::isfinite(d)) return "null";
  std::string out = std::signbit(d) ? "-" : "";
  // Zero has no first significant digit to place a point by. Its sign is kept, so -0.0 survives.
  if (d == 0) return out + "0.0";
  Digits g = shortest_digits(d);
  const int n = static_cast<int>(g.digits.size());
  const int kk = g.point;  // position of the decimal point
  const int k = kk - n;    // exponent of the last digit
  // A whole number: 1500 has digits 15, point 4 and k = 2, giving 1500.0. The added ".0" makes it
  // read back as a float and not as an integer.
  if (k >= 0 && kk <= 16) {
    out += g.digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // The point falls inside the digits: 12.5 has digits 125 and point 2.
    out += g.digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += g.digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // Small numbers get -kk zeros: 0.00125 has point -2, so two zeros go before 125. The last one
    // written this way is 0.00001; 0.000001 already becomes 1e-6.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += g.digits;
  } else {
    // One digit before the point, hence the exponent kk - 1: 1e20 has point 21 and is written
    // 1e20, and digits 15 with point -6 give 1.5e-7.
    out += g.digits[0];
    if (n > 1) {
      out += '.';
      out += g.digits.substr(1);
    }
    out += fmt::format("e{}", kk - 1);
  }
  return out;
}

// Unlike format_float this names non-finite values and never uses an exponent: 1e20 is a 1 with
// twenty zeros and ".0". Very large or small values give texts of several hundred characters.
std::string describe_float(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  std::string out = std::signbit(d) ? "-" : "";
  if (d == 0) return out + "0.0";
  Digits g = shortest_digits(d);
  const int n = static_cast<int>(g.digits.size());
  if (g.point >= n) {
    out += g.digits;
    out.append(static_cast<std::size_t>(g.point - n), '0');
    out += ".0";
  } else if (g.point > 0) {
    out += g.digits.substr(0, static_cast<std::size_t>(g.point));
    out += '.';
    out += g.digits.substr(static_cast<std::size_t>(g.point));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-g.point), '0');
    out += g.digits;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

void append_quoted(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      char32_t cp = 0;
      std::size_t len = utf8::decode(s, i, cp);
      if (len == 0) {
        // An undecodable byte is replaced by U+FFFD, and reading goes on with the very next byte,
        // so valid characters after it are kept and the output stays valid UTF-8.
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.substr(i, len));
        i += len;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

}  // namespace

std::string quote(std::string_view s) {
  std::string out;
  append_quoted(out, s);
  return out;
}

// Two spaces per open container; callers therefore push or pop before or after this call with care
// for the level they want.
void Writer::newline_indent() {
  out_ += '\n';
  out_.append(has_items_.size() * 2, ' ');
}

// Has to run before any value is written. After a key the comma, line break and indent are already
// there, so only the flag is cleared; in an array they are written here, with a comma from the
// second element on.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;  // the top-level value
  // an array element
  if (has_items_.back()) out_ += ',';
  has_items_.back() = true;
  newline_indent();
}

Writer& Writer::begin_object() {
  before_value();
  out_ += '{';
  // Pushed only after before_value(), which must still see the enclosing container.
  has_items_.push_back(false);
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_ += '[';
  has_items_.push_back(false);
  return *this;
}

Writer& Writer::end_object() {
  if (has_items_.empty()) return *this;  // nothing open: a caller's slip, ignored
  bool any = has_items_.back();
  // Popped before the line break, so the closing brace is indented like the line that opened it.
  // An empty object gets no line break and stays {}.
  has_items_.pop_back();
  if (any) newline_indent();
  out_ += '}';
  return *this;
}

Writer& Writer::end_array() {
  if (has_items_.empty()) return *this;
  bool any = has_items_.back();
  has_items_.pop_back();
  if (any) newline_indent();
  out_ += ']';
  return *this;
}

Writer& Writer::key(std::string_view k) {
  if (has_items_.empty()) return *this;  // keys belong inside an object
  if (has_items_.back()) out_ += ',';
  // Marks the object as filled, so the next key starts with a comma and the closing brace goes on
  // its own line.
  has_items_.back() = true;
  newline_indent();
  append_quoted(out_, k);
  out_ += ": ";
  after_key_ = true;
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

Writer& Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}

Writer& Writer::integer(std::int64_t i) {
  before_value();
  out_ += fmt::format("{}", i);
  return *this;
}

Writer& Writer::unsigned_integer(std::uint64_t u) {
  before_value();
  out_ += fmt::format("{}", u);
  return *this;
}

// NaN and the infinities come out as null, as format_float writes them.
Writer& Writer::number(double d) {
  before_value();
  out_ += format_float(d);
  return *this;
}

Writer& Writer::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
  return *this;
}

Writer& Writer::value(const Value& v) {
  switch (v.kind()) {
    case Kind::null: return null();
    case Kind::boolean: return boolean(v.as_bool());
    case Kind::integer: {
      Integer i = v.as_integer();
      // Written from sign and magnitude directly: neither the signed nor the unsigned method
      // covers both -1 and values above INT64_MAX.
      before_value();
      out_ += fmt::format("{}{}", i.negative ? "-" : "", i.magnitude);
      return *this;
    }
    case Kind::floating: return number(v.as_float());
    case Kind::string: return string(v.as_string());
    case Kind::array:
      begin_array();
      for (const Value& item : v.items()) value(item);
      return end_array();
    case Kind::object:
      begin_object();
      for (const Member& m : v.members()) {
        key(m.key);
        value(m.value);
      }
      return end_object();
  }
  return *this;
}

std::string to_pretty(const Value& v) {
  Writer w;
  w.value(v);
  return w.take();
}

}  // namespace vorflux::json
