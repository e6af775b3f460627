#pragma once
// Reading records out of TOML documents and JSON trees, by one set of rules
// shared by every reader of the program (catalog, known games, the JSON
// stores, Epic manifests, the play history):
//
// - keys are matched exactly; a key the record does not know is skipped at
//   every level without looking at its value;
// - a known key given twice: "duplicate field `k`";
// - a value of the wrong kind: "invalid type: <found>, expected <what>";
//   a number outside its range: "invalid value: integer `n`, expected u32";
// - a word outside its value set: "unknown variant `w`, expected <list>";
// - after the last key, required keys are tested in declaration order:
//   "missing field `k`" (so a value error comes before a missing key);
// - the first error ends the whole read; nothing partial is kept.
//
// Both formats arrive as json::Value trees: JSON through json::parse (keys
// in order of appearance, duplicates kept), TOML through parse_toml (keys in
// ascending byte order, which is how the TOML reader hands them out; a TOML
// text cannot repeat a key). Each error carries the span it is about; the
// format decides how to show it (json_error_text, toml_error_text).
//
// A record reader looks like this:
//
//   Read<PresetDef> read_preset(const json::Value& v) {
//     PresetDef p;
//     if (auto r = read::read_fields(v, "struct PresetDef", {
//             {"id", Need::required, into(p.id)},
//             {"title", Need::required, into(p.title)},
//             {"summary", Need::optional, into(p.summary)},
//         }); !r)
//       return std::unexpected(r.error());
//     return p;
//   }
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "catalog/records.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace vorflux::read {

using json::Span;
using json::Value;

// One reading failure: the bare message and what it is about.
struct Error {
  std::string message;
  Span where;
  bool operator==(const Error&) const = default;
};

template <class T>
using Read = std::expected<T, Error>;
using Done = std::expected<void, Error>;

inline std::unexpected<Error> error(std::string message, Span where = {}) {
  return std::unexpected<Error>(Error{std::move(message), where});
}

// ---------------------------------------------------------------------------
// Texts of the rules

// What was found, as error texts name it: "boolean `true`", "integer `-1`",
// "floating point `2.0`", "string \"x\"" (escaped as in printed forms),
// "sequence", "map", "null".
std::string describe(const Value& v);

std::unexpected<Error> invalid_type(const Value& found, std::string_view expected);
std::unexpected<Error> invalid_value(const Value& found, std::string_view expected);
std::unexpected<Error> missing_field(const Value& table, std::string_view key);
std::unexpected<Error> duplicate_field(const json::Member& member);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_words(std::span<const std::string_view> words);
// "unknown variant `{}`, expected {}".
std::string unknown_variant_text(std::string_view text, std::span<const std::string_view> words);

// ---------------------------------------------------------------------------
// Scalars and lists

[[nodiscard]] Read<std::string> read_string(const Value& v);  // "a string"
[[nodiscard]] Read<bool> read_bool(const Value& v);           // "a boolean"
[[nodiscard]] Read<std::uint8_t> read_u8(const Value& v);     // "u8"
[[nodiscard]] Read<std::uint32_t> read_u32(const Value& v);   // "u32"
[[nodiscard]] Read<std::uint64_t> read_u64(const Value& v);   // "u64"
[[nodiscard]] Read<std::int32_t> read_i32(const Value& v);    // "i32"
[[nodiscard]] Read<std::int64_t> read_i64(const Value& v);    // "i64"
[[nodiscard]] Read<double> read_f64(const Value& v);          // "f64"; integers are taken too

// An array read element by element; the first failing element ends it.
template <class F>
auto read_list(const Value& v, F&& element)
    -> Read<std::vector<typename std::invoke_result_t<F&, const Value&>::value_type>> {
  using T = typename std::invoke_result_t<F&, const Value&>::value_type;
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<T> out;
  out.reserve(v.items().size());
  for (const Value& item : v.items()) {
    auto r = element(item);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

// The reader that into(target) uses for a target of type T.
template <class T>
[[nodiscard]] Read<T> read_as(const Value& v) {
  if constexpr (std::is_same_v<T, std::string>) return read_string(v);
  else if constexpr (std::is_same_v<T, bool>) return read_bool(v);
  else if constexpr (std::is_same_v<T, std::uint8_t>) return read_u8(v);
  else if constexpr (std::is_same_v<T, std::uint32_t>) return read_u32(v);
  else if constexpr (std::is_same_v<T, std::uint64_t>) return read_u64(v);
  else if constexpr (std::is_same_v<T, std::int32_t>) return read_i32(v);
  else if constexpr (std::is_same_v<T, std::int64_t>) return read_i64(v);
  else if constexpr (std::is_same_v<T, double>) return read_f64(v);
  else if constexpr (std::is_same_v<T, std::vector<std::string>>) return read_list(v, read_string);
  else static_assert(sizeof(T) == 0, "no default reader for this type; pass one to into()");
}

// ---------------------------------------------------------------------------
// Tables

enum class Need { required, optional };

// A small callable `Done(const Value&)` held by value (no allocation); made
// by into() or from a lambda that captures a few references.
class FieldReader {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FieldReader>)
  FieldReader(F f) {  // NOLINT(google-explicit-constructor)
    using Fn = std::remove_cvref_t<F>;
    static_assert(sizeof(Fn) <= sizeof(buf_) && alignof(Fn) <= alignof(void*),
                  "capture less: a field reader holds at most four pointers");
    static_assert(std::is_trivially_copyable_v<Fn> && std::is_trivially_destructible_v<Fn>);
    std::memcpy(buf_, static_cast<const void*>(&f), sizeof(Fn));
    call_ = [](const void* self, const Value& v) -> Done {
      return (*static_cast<const Fn*>(self))(v);
    };
  }
  Done operator()(const Value& v) const { return call_(buf_, v); }

 private:
  alignas(void*) unsigned char buf_[4 * sizeof(void*)];
  Done (*call_)(const void*, const Value&);
};

struct Field {
  std::string_view key;
  Need need;
  FieldReader read;
};

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

// Reads `target` with the default reader of its type. A std::optional<T>
// target reads JSON null as none and anything else as a T.
template <class T>
auto into(T& target) {
  return [p = &target](const Value& v) -> Done {
    if constexpr (is_optional<T>) {
      if (v.is_null()) {
        p->reset();
        return {};
      }
      auto r = read_as<typename T::value_type>(v);
      if (!r) return std::unexpected(std::move(r.error()));
      *p = std::move(*r);
    } else {
      auto r = read_as<T>(v);
      if (!r) return std::unexpected(std::move(r.error()));
      *p = std::move(*r);
    }
    return {};
  };
}

// Reads `target` with `reader` (Read<X>(const Value&), X assignable to T).
template <class T, class F>
auto into(T& target, F reader) {
  return [p = &target, reader](const Value& v) -> Done {
    auto r = reader(v);
    if (!r) return std::unexpected(std::move(r.error()));
    *p = std::move(*r);
    return {};
  };
}

// Reads an array into `target`, each element with `element`.
template <class T, class F>
auto into_list(std::vector<T>& target, F element) {
  return [p = &target, element](const Value& v) -> Done {
    auto r = read_list(v, element);
    if (!r) return std::unexpected(std::move(r.error()));
    *p = std::move(*r);
    return {};
  };
}

// The table rule: `table` must be an object (else the invalid-type text with
// `expected`, the record's reader name such as "struct Tweak"); its members
// are visited in tree order; a field's reader runs on its first occurrence,
// a second one is a duplicate, unknown keys are skipped; then the first
// required field that was absent gives the missing-field text. Optional
// fields that were absent keep what their targets held (their defaults).
// At most 64 fields.
Done read_fields(const Value& table, std::string_view expected, std::initializer_list<Field> fields);

// Finds the tag of an internally tagged record (`type` of an action, `kind`
// of an undo record) among all members, wherever it stands: absent gives the
// missing-field text, twice the duplicate text, a non-string the invalid-type
// text expecting "variant identifier", a string outside `names` the
// unknown-variant text. Gives the index into `names`. `expected` is used
// when `object` is not an object.
[[nodiscard]] Read<std::size_t> read_tag(const Value& object, std::string_view tag,
                                         std::span<const std::string_view> names,
                                         std::string_view expected);

// ---------------------------------------------------------------------------
// Value-set words

// How a word position treats a value that is neither a text nor a table:
// record fields of a TOML table give the TOML reader's "wanted string or
// table"; fields of tagged records (actions, undo records) and JSON stores
// give the invalid-type text expecting "string or map".
enum class OtherKind { wanted_string_or_table, string_or_map };

// The word as text against `words` (byte for byte): its index, or the
// unknown-variant text (without a span).
[[nodiscard]] Read<std::size_t> match_word(std::string_view text,
                                           std::span<const std::string_view> words);

// A value-set word: a string matched by match_word. A table with exactly one
// key names the word by that key but has no unit value to give, so it is
// refused ("invalid type: ..., expected unit variant"); a table with another
// number of keys gives "invalid value: map, expected map with a single key".
[[nodiscard]] Read<std::size_t> read_word(const Value& v, std::span<const std::string_view> words,
                                          OtherKind other);

// ---------------------------------------------------------------------------
// Documents and error texts

// Parses a TOML text into a tree: tables (also inline ones and arrays of
// tables) become objects with their keys in ascending byte order, and
// date-times become an object with the one member "$__toml_private_datetime"
// holding their text (so they read as "map"). Spans use the TOML reader's
// lines and columns (columns count characters). A syntax error gives the
// same display as toml_error_text.
[[nodiscard]] Result<Value> parse_toml(std::string_view text);

// The TOML reader's display of an error: "TOML parse error at line L, column
// C", the source line with a marker under the span, then the message and a
// line feed. Without a known span only the message and a line feed.
std::string toml_error_text(std::string_view source, const Error& e);

// A JSON reading error: the message, then " at line L column C" with the
// end of its span (the last byte of the value or key, or the closing brace
// of a table with a missing field) when that is known.
std::string json_error_text(const Error& e);

// Parse, then read with `reader` (Read<T>(const Value&)); errors as above.
template <class F>
auto read_toml_text(std::string_view text, F&& reader)
    -> Result<typename std::invoke_result_t<F&, const Value&>::value_type> {
  auto doc = parse_toml(text);
  if (!doc) return fail(std::move(doc.error()));
  auto r = reader(*doc);
  if (!r) return fail(toml_error_text(text, r.error()));
  return std::move(*r);
}

template <class F>
auto read_json_text(std::string_view text, F&& reader)
    -> Result<typename std::invoke_result_t<F&, const Value&>::value_type> {
  auto doc = json::parse(text);
  if (!doc) return fail(std::move(doc.error()));
  auto r = reader(*doc);
  if (!r) return fail(json_error_text(r.error()));
  return std::move(*r);
}

}  // namespace vorflux::read

namespace vorflux {

// ---------------------------------------------------------------------------
// The shared value sets and registry data, the same words in the catalog,
// the known-games list and the JSON stores.

// TOML record fields of a tweak ("wanted string or table" for other kinds).
[[nodiscard]] read::Read<Scope> read_scope(const json::Value& v);
[[nodiscard]] read::Read<Risk> read_risk(const json::Value& v);
[[nodiscard]] read::Read<FormFactor> read_form_factor(const json::Value& v);
[[nodiscard]] read::Read<CpuKind> read_cpu_kind(const json::Value& v);
// A genre in a TOML record (tweak `genres`, known games).
[[nodiscard]] read::Read<Genre> read_genre_value(const json::Value& v);
// The word itself; the error has no span.
[[nodiscard]] read::Read<Genre> read_genre(std::string_view word);
// A genre in a JSON store ("string or map" for other kinds).
[[nodiscard]] read::Read<Genre> read_genre_json(const json::Value& v);

// Fields of actions and undo records ("string or map" for other kinds).
[[nodiscard]] read::Read<PriorityClass> read_priority_class(const json::Value& v);
[[nodiscard]] read::Read<CpuSetPreference> read_cpu_set_preference(const json::Value& v);
// A one-key table: {dword = n}, {sz = "text"} or {raw = {ty = n, data = [bytes]}}.
[[nodiscard]] read::Read<RegData> read_reg_data(const json::Value& v);

// Writes `data` as its one-member object, the form read_reg_data reads.
void write_reg_data_json(json::Writer& w, const RegData& data);

}  // namespace vorflux
