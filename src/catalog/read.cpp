/*
 * Reads parsed JSON or TOML values into typed results. A reader gives back either the value or an
 * Error with a message and, where one is known, the span in the source; the first failure ends the
 * reading. read_fields and read_tag take tables apart, match_word and read_word turn words into
 * list positions, and the readers for the catalog's enums and registry data are built on these.
 * The callers' errors become final text in toml_error_text or json_error_text.
 */
#include "catalog/read.hpp"

#include <fmt/format.h>

#include <limits>

#include "catalog/debug_text.hpp"
#include "util/utf8.hpp"

namespace vorflux::read {

namespace {

// The length of the first `chars` characters of `text` (a byte that is not
// valid UTF-8 counts as one).
std::size_t prefix_bytes(std::string_view text, std::size_t chars) {
  // Counts in whole characters, so a cut at the result never splits one: for "éa" and one
  // character the result is 2 bytes. A text shorter than the limit gives its full size.
  std::size_t i = 0;
  for (; i < text.size() && chars > 0; --chars) {
    char32_t cp = 0;
    const std::size_t len = utf8::decode(text, i, cp);
    // Invalid bytes have length 0 and must still count as 1, or the loop would stay on the same
    // byte until chars ran out.
    i += len == 0 ? 1 : len;
  }
  return i;
}

}  // namespace

std::string excerpt(std::string_view text) {
  const std::size_t keep = prefix_bytes(text, kExcerptChars);
  // A text of exactly kExcerptChars characters is kept whole; the dots are added only when
  // something was cut off, and come on top of the limit.
  if (keep == text.size()) return std::string(text);
  return std::string(text.substr(0, keep)) + "...";
}

std::string describe(const Value& v) {
  switch (v.kind()) {
    case json::Kind::null: return "null";
    case json::Kind::boolean: return fmt::format("boolean `{}`", v.as_bool() ? "true" : "false");
    case json::Kind::integer: {
      // The sign and the magnitude are kept apart, so the number prints without first having to
      // fit a signed type: negative with magnitude 5 gives integer `-5`.
      json::Integer i = v.as_integer();
      return fmt::format("integer `{}{}`", i.negative ? "-" : "", i.magnitude);
    }
    case json::Kind::floating: return fmt::format("floating point `{}`", json::describe_float(v.as_float()));
    case json::Kind::string: {
      const std::string_view s = v.as_string();
      const std::size_t keep = prefix_bytes(s, kExcerptChars);
      // The text is cut before it is quoted, so an escape such as \n is never cut in half, and the
      // dots stand outside the closing quote.
      return "string " + quoted_debug_text(s.substr(0, keep)) + (keep < s.size() ? "..." : "");
    }
    case json::Kind::array: return "sequence";
    case json::Kind::object: return "map";
  }
  // Every case above returns, so this serves only a kind that none of them names.
  return "value";
}

// For a value of the wrong kind. A value of the right kind that does not fit goes to
// invalid_value: read_u8 answers true with "invalid type: boolean `true`, expected u8" and 300
// with "invalid value: integer `300`, expected u8".
std::unexpected<Error> invalid_type(const Value& found, std::string_view expected) {
  return error(fmt::format("invalid type: {}, expected {}", describe(found), expected), found.span);
}

std::unexpected<Error> invalid_value(const Value& found, std::string_view expected) {
  return error(fmt::format("invalid value: {}, expected {}", describe(found), expected), found.span);
}

// An absent key has no place of its own, so the error points at the table that lacks it.
std::unexpected<Error> missing_field(const Value& table, std::string_view key) {
  return error(fmt::format("missing field `{}`", key), table.span);
}

// Both callers pass the repeated member, so the error points at the second key and not the first.
std::unexpected<Error> duplicate_field(const json::Member& member) {
  return error(fmt::format("duplicate field `{}`", excerpt(member.key)), member.key_span);
}

std::string expected_words(std::span<const std::string_view> words) {
  switch (words.size()) {
    case 0: return "there are no variants";
    case 1: return fmt::format("`{}`", words[0]);
    case 2: return fmt::format("`{}` or `{}`", words[0], words[1]);
    // Three or more words are joined by commas alone: one of `a`, `b`, `c`.
    default: {
      std::string out = "one of ";
      for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("`{}`", words[i]);
      }
      return out;
    }
  }
}

std::string unknown_variant_text(std::string_view text, std::span<const std::string_view> words) {
  // The found text comes from the input and may be long, so it is cut; the expected words are
  // listed whole.
  return fmt::format("unknown variant `{}`, expected {}", excerpt(text), expected_words(words));
}

// ---------------------------------------------------------------------------
// Scalars

Read<std::string> read_string(const Value& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.as_string();
}

Read<bool> read_bool(const Value& v) {
  if (!v.is_bool()) return invalid_type(v, "a boolean");
  return v.as_bool();
}

namespace {

template <class T>
Read<T> read_unsigned(const Value& v, std::string_view name) {
  if (!v.is_integer()) return invalid_type(v, name);
  auto u = v.as_u64();
  // The range is checked before the cast, which would otherwise wrap: 256 read as u8 would become
  // 0. A number that as_u64 cannot give is reported the same way.
  if (!u || *u > std::numeric_limits<T>::max()) return invalid_value(v, name);
  return static_cast<T>(*u);
}

template <class T>
Read<T> read_signed(const Value& v, std::string_view name) {
  if (!v.is_integer()) return invalid_type(v, name);
  auto i = v.as_i64();
  // The comparison is made in 64 bits, before narrowing, so 2147483648 is refused as i32 while
  // 2147483647 passes.
  if (!i || *i < std::numeric_limits<T>::min() || *i > std::numeric_limits<T>::max())
    return invalid_value(v, name);
  return static_cast<T>(*i);
}

}  // namespace

Read<std::uint8_t> read_u8(const Value& v) { return read_unsigned<std::uint8_t>(v, "u8"); }
Read<std::uint32_t> read_u32(const Value& v) { return read_unsigned<std::uint32_t>(v, "u32"); }
Read<std::uint64_t> read_u64(const Value& v) { return read_unsigned<std::uint64_t>(v, "u64"); }
Read<std::int32_t> read_i32(const Value& v) { return read_signed<std::int32_t>(v, "i32"); }
Read<std::int64_t> read_i64(const Value& v) { return read_signed<std::int64_t>(v, "i64"); }

Read<double> read_f64(const Value& v) {
  if (v.is_float()) return v.as_float();
  // A whole number is accepted where a float is wanted, so 1 may stand for 1.0. The sign is
  // applied after the conversion, and a magnitude above 2^53 may be rounded to the nearest double.
  if (v.is_integer()) {
    json::Integer i = v.as_integer();
    double d = static_cast<double>(i.magnitude);
    return i.negative ? -d : d;
  }
  return invalid_type(v, "f64");
}

// ---------------------------------------------------------------------------
// Tables

Done read_fields(const Value& table, std::string_view expected, std::initializer_list<Field> fields) {
  if (!table.is_object()) return invalid_type(table, expected);
  // Each field needs its own bit in the 64-bit mask below, and a shift by 64 or more is undefined.
  if (fields.size() > 64) return error("a record reader takes at most 64 fields");
  // Bit i is set once fields[i] has been met. With id as field 0 and title as field 1, a table
  // holding only title ends with the mask at 2, and the second loop reports id as missing.
  std::uint64_t seen = 0;
  const Field* begin = fields.begin();
  const std::size_t count = fields.size();
  // Members are taken in the order of the input, so the first bad value in the text is the one
  // reported. A key that matches no field falls out of the inner loop and is passed over, even
  // when it is repeated.
  for (const json::Member& m : table.members()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (begin[i].key != m.key) continue;
      const std::uint64_t bit = std::uint64_t{1} << i;
      // Tested before the value is read, so a repeated key is an error whatever its second value
      // is and never overwrites the first.
      if (seen & bit) return duplicate_field(m);
      seen |= bit;
      // Fields read before a failure keep their new values, so callers must drop the record when
      // this returns an error.
      if (auto r = begin[i].read(m.value); !r) return r;
      break;
    }
  }
  // Missing fields are looked for only after all members were read, so a wrong value is reported
  // ahead of a missing key.
  for (std::size_t i = 0; i < count; ++i) {
    if (begin[i].need == Need::required && !(seen & (std::uint64_t{1} << i)))
      return missing_field(table, begin[i].key);
  }
  return {};
}

Read<std::size_t> read_tag(const Value& object, std::string_view tag,
                           std::span<const std::string_view> names, std::string_view expected) {
  if (!object.is_object()) return invalid_type(object, expected);
  const json::Member* found = nullptr;
  // The search goes on after the first match, because a second tag must be refused and not
  // ignored.
  for (const json::Member& m : object.members()) {
    if (m.key != tag) continue;
    if (found != nullptr) return duplicate_field(m);
    found = &m;
  }
  if (found == nullptr) return missing_field(object, tag);
  if (!found->value.is_string()) return invalid_type(found->value, "variant identifier");
  auto index = match_word(found->value.as_string(), names);
  // match_word knows only the text, so the position of the tag's value is added here.
  if (!index) return error(std::move(index.error().message), found->value.span);
  return *index;
}

// ---------------------------------------------------------------------------
// Words

Read<std::size_t> match_word(std::string_view text, std::span<const std::string_view> words) {
  // The comparison is exact and includes case. The index returned is what callers cast to an enum
  // or use as a row number, so the order of the list carries meaning.
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] == text) return i;
  return error(unknown_variant_text(text, words));
}

Read<std::size_t> read_word(const Value& v, std::span<const std::string_view> words, OtherKind other) {
  if (v.is_string()) {
    auto index = match_word(v.as_string(), words);
    if (!index) return error(std::move(index.error().message), v.span);
    return index;
  }
  // A table never succeeds here; this part only picks the error. One unknown key is reported as an
  // unknown word at the key, and one known key as a wrong type at its value, since these words
  // carry no data.
  if (v.is_object()) {
    if (v.members().size() != 1) return invalid_value(v, "map with a single key");
    const json::Member& m = v.members().front();
    auto index = match_word(m.key, words);
    if (!index) return error(std::move(index.error().message), m.key_span);
    return invalid_type(m.value, "unit variant");
  }
  // The caller's choice changes only the wording of this message, not what is accepted.
  if (other == OtherKind::wanted_string_or_table) return error("wanted string or table", v.span);
  return invalid_type(v, "string or map");
}

// ---------------------------------------------------------------------------
// Error texts

std::string toml_error_text(std::string_view source, const Error& e) {
  // An error without a position gets the message alone, with a line end as in the full form.
  if (!e.where.known()) return e.message + "\n";
  const json::Position begin = e.where.begin;
  // The source line, without its line end.
  std::string_view line;
  {
    std::size_t start = 0;
    for (std::uint32_t n = 1; n < begin.line && start <= source.size(); ++n) {
      std::size_t nl = source.find('\n', start);
      start = nl == std::string_view::npos ? source.size() + 1 : nl + 1;
    }
    if (start <= source.size()) {
      line = source.substr(start);
      line = line.substr(0, line.find('\n'));
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
  }
  std::size_t line_chars = 0;  // characters, not bytes
  // Counts the bytes that are not UTF-8 continuation bytes, so a two-byte letter counts once.
  for (unsigned char c : line)
    if ((c & 0xC0) != 0x80) ++line_chars;
  std::size_t width = 1;
  // The end column is inclusive, so columns 5 to 7 get three carets. A span that runs on to a
  // later line is marked to the end of the first: 10 characters from column 4 give 7 carets.
  // Otherwise one caret remains, and the conditions keep the unsigned subtraction from wrapping.
  if (e.where.end.line == begin.line && e.where.end.column >= begin.column)
    width = e.where.end.column - begin.column + 1;
  else if (line_chars + 1 > begin.column)
    width = line_chars + 1 - begin.column;
  const std::string gutter(fmt::format("{}", begin.line).size() + 1, ' ');
  // The source text starts one blank after its bar, so begin.column blanks put the first caret
  // right under that column, counted from 1.
  return fmt::format("TOML parse error at line {}, column {}\n{}|\n{} | {}\n{}|{}{}\n{}\n", begin.line,
                     begin.column, gutter, begin.line, line, gutter, std::string(begin.column, ' '),
                     std::string(width, '^'), e.message);
}

std::string json_error_text(const Error& e) {
  // The end of the span is preferred, and the beginning serves only when no end is known.
  json::Position at = e.where.end.known() ? e.where.end : e.where.begin;
  return json::with_position(e.message, at);
}

}  // namespace vorflux::read

namespace vorflux {

using read::OtherKind;
using read::Read;

namespace {

template <class E>
Read<E> word_as(const json::Value& v, std::span<const std::string_view> words, OtherKind other) {
  // The word's index becomes the enum's number, so each word list must stand in the order of its
  // enum; a swapped pair would compile and read as the wrong value.
  auto index = read::read_word(v, words, other);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<E>(*index);
}

// The order is fixed by read_reg_data, which treats index 0 as dword, 1 as sz and the rest as raw.
constexpr std::string_view reg_data_words[] = {"dword", "sz", "raw"};

}  // namespace

Read<Scope> read_scope(const json::Value& v) {
  return word_as<Scope>(v, scope_words, OtherKind::wanted_string_or_table);
}
Read<Risk> read_risk(const json::Value& v) {
  return word_as<Risk>(v, risk_words, OtherKind::wanted_string_or_table);
}
Read<FormFactor> read_form_factor(const json::Value& v) {
  return word_as<FormFactor>(v, form_factor_words, OtherKind::wanted_string_or_table);
}
Read<CpuKind> read_cpu_kind(const json::Value& v) {
  return word_as<CpuKind>(v, cpu_kind_words, OtherKind::wanted_string_or_table);
}
Read<Genre> read_genre_value(const json::Value& v) {
  return word_as<Genre>(v, genre_words, OtherKind::wanted_string_or_table);
}
// Takes a bare word with no value around it, so its error carries no position.
Read<Genre> read_genre(std::string_view word) {
  auto index = read::match_word(word, genre_words);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<Genre>(*index);
}
Read<Genre> read_genre_json(const json::Value& v) {
  return word_as<Genre>(v, genre_words, OtherKind::string_or_map);
}
Read<PriorityClass> read_priority_class(const json::Value& v) {
  return word_as<PriorityClass>(v, priority_class_words, OtherKind::string_or_map);
}
Read<CpuSetPreference> read_cpu_set_preference(const json::Value& v) {
  return word_as<CpuSetPreference>(v, cpu_set_preference_words, OtherKind::string_or_map);
}

Read<RegData> read_reg_data(const json::Value& v) {
  // A string alone is never valid, as every kind needs data with it. A known word is told which
  // form it lacks, an unknown one gets the list of words.
  if (v.is_string()) {
    auto index = read::match_word(v.as_string(), reg_data_words);
    if (!index) return read::error(std::move(index.error().message), v.span);
    return read::error(fmt::format("invalid type: unit variant, expected {}",
                                   *index == 2 ? "struct variant" : "newtype variant"),
                       v.span);
  }
  if (!v.is_object()) return read::invalid_type(v, "string or map");
  // The single key names the kind, so an empty table or one with two keys is refused before any
  // word is looked at.
  if (v.members().size() != 1) return read::invalid_value(v, "map with a single key");
  const json::Member& m = v.members().front();
  auto index = read::match_word(m.key, reg_data_words);
  if (!index) return read::error(std::move(index.error().message), m.key_span);
  switch (*index) {
    case 0: {
      auto n = read::read_u32(m.value);
      if (!n) return std::unexpected(std::move(n.error()));
      return RegData{RegDword{*n}};
    }
    case 1: {
      auto s = read::read_string(m.value);
      if (!s) return std::unexpected(std::move(s.error()));
      return RegData{RegSz{std::move(*s)}};
    }
    default: {
      RegRaw raw;
      // Both keys are required, but data may be an empty list. Each element must fit a byte, so
      // 256 in it is an error.
      if (auto r = read::read_fields(m.value, "struct variant RegData::Raw",
                                     {
                                         {"ty", read::Need::required, read::into(raw.ty)},
                                         {"data", read::Need::required, read::into_list(raw.data, read::read_u8)},
                                     });
          !r)
        return std::unexpected(std::move(r.error()));
      return RegData{std::move(raw)};
    }
  }
}

// Writes the form that read_reg_data takes back: a table whose one key names the kind, so a dword
// of 1 becomes {"dword":1}.
void write_reg_data_json(json::Writer& w, const RegData& data) {
  w.begin_object();
  if (const auto* d = std::get_if<RegDword>(&data)) {
    w.key("dword").unsigned_integer(d->value);
  } else if (const auto* s = std::get_if<RegSz>(&data)) {
    w.key("sz").string(s->value);
  } else {
    // std::get throws on another alternative, so this relies on the two tests above having ruled
    // out RegDword and RegSz.
    const auto& raw = std::get<RegRaw>(data);
    w.key("raw").begin_object();
    w.key("ty").unsigned_integer(raw.ty);
    w.key("data").begin_array();
    for (std::uint8_t b : raw.data) w.unsigned_integer(b);
    w.end_array();
    w.end_object();
  }
  w.end_object();
}

}  // namespace vorflux
