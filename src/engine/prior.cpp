/*
 * Turns undo records into JSON and back. Writing opens one object per record, puts the kind name
 * first and lets a visitor add that kind's fields. Reading finds the kind first, then fills a
 * fresh struct of that kind field by field and wraps it as a Prior. The two directions meet in
 * prior_kind_words: its order has to equal the order of the variant's alternatives and the case
 * numbers of the reader. Errors travel upward as unexpected values, and a record is handed out
 * only when all its fields were read.
 */
#include "engine/prior.hpp"

#include <fmt/format.h>

namespace vorflux {

using read::Done;
using read::Need;
using read::Read;
using read::Value;

// The kinds not listed here (registry, power scheme, power setting, mouse, overlay, registry
// field) hold system settings that outlive a process. A kind newly added to the variant counts as
// lasting until it is named here, and the compiler does not point that out.
bool is_passing_kind(const Prior& p) {
  return std::holds_alternative<prior::Priority>(p) ||
         std::holds_alternative<prior::PriorityMany>(p) ||
         std::holds_alternative<prior::Throttling>(p) ||
         std::holds_alternative<prior::KeepAwake>(p) || std::holds_alternative<prior::CpuSets>(p) ||
         std::holds_alternative<prior::Nothing>(p);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// None becomes an explicit null, which keeps it apart from an empty string: a field that was
// present but empty is written as "" and reads back as present.
void write_optional_string(json::Writer& w, const std::optional<std::string>& s) {
  if (s) w.string(*s);
  else w.null();
}

// Has one overload per alternative of Prior, so std::visit stops compiling when a new kind has no
// writer. The overloads add only members; write_prior_json has already opened the object and
// closes it afterwards. Field names and shapes have to match the case for the same kind in
// read_prior_json.
struct PriorWriter {
  json::Writer& w;
  void operator()(const prior::Registry& p) const {
    w.key("key").string(p.key);
    w.key("name").string(p.name);
    w.key("value");
    // Null records that the registry value did not exist, which is different from a value that
    // existed with empty data.
    if (p.value) write_reg_data_json(w, *p.value);
    else w.null();
  }
  void operator()(const prior::PowerScheme& p) const { w.key("scheme").string(p.scheme); }
  void operator()(const prior::PowerSetting& p) const {
    w.key("scheme").string(p.scheme);
    w.key("subgroup").string(p.subgroup);
    w.key("setting").string(p.setting);
    w.key("ac").unsigned_integer(p.ac);
    w.key("dc").unsigned_integer(p.dc);
  }
  void operator()(const prior::Mouse& p) const {
    // Writes as many numbers as MouseParams holds; read_mouse_params accepts exactly three.
    w.key("params").begin_array();
    for (std::int32_t v : p.params) w.integer(v);
    w.end_array();
  }
  void operator()(const prior::Priority& p) const {
    w.key("pid").unsigned_integer(p.pid);
    // The class is stored as its word, not its number, so renumbering the enumerators does not
    // change the meaning of files already written.
    w.key("class").string(word(p.class_));
  }
  void operator()(const prior::PriorityMany& p) const {
    w.key("items").begin_array();
    for (const auto& [pid, cls] : p.items) {
      // Each process is a two-element array, pid first and class word second. read_priority_item
      // reads by position, so the order matters here.
      w.begin_array().unsigned_integer(pid).string(word(cls)).end_array();
    }
    w.end_array();
  }
  void operator()(const prior::Throttling& p) const { w.key("pid").unsigned_integer(p.pid); }
  // Has no fields, so the whole record is {"kind":"keep_awake"}.
  void operator()(const prior::KeepAwake&) const {}
  void operator()(const prior::Overlay& p) const { w.key("overlay").string(p.overlay); }
  void operator()(const prior::CpuSets& p) const {
    w.key("pid").unsigned_integer(p.pid);
    // An empty list is still written, as [], because the reader requires "ids" and takes the empty
    // list to mean that the process had no CPU sets.
    w.key("ids").begin_array();
    for (std::uint32_t id : p.ids) w.unsigned_integer(id);
    w.end_array();
  }
  void operator()(const prior::RegistryField& p) const {
    w.key("key").string(p.key);
    w.key("name").string(p.name);
    w.key("field").string(p.field);
    // Null here with "existed" true means the registry value was there but lacked this field;
    // "existed" false means there was no such value at all. Both members are needed to tell the
    // two cases apart.
    w.key("old");
    write_optional_string(w, p.old);
    w.key("existed").boolean(p.existed);
  }
  void operator()(const prior::Nothing&) const {}
};

}  // namespace

void write_prior_json(json::Writer& w, const Prior& p) {
  w.begin_object();
  // The name is looked up by the variant's index, so a word out of place in prior_kind_words would
  // label the record as another kind.
  w.key("kind").string(prior_kind_name(p));
  std::visit(PriorWriter{w}, p);
  w.end_object();
}

void write_entry_json(json::Writer& w, const Entry& e) {
  w.begin_object();
  w.key("tweak").string(e.tweak);
  w.key("prior");
  // The nested object becomes the value of the key just written, so nothing may be written between
  // the two calls.
  write_prior_json(w, e.prior);
  w.end_object();
}

void write_entries_json(json::Writer& w, const std::vector<Entry>& entries) {
  w.begin_array();
  for (const Entry& e : entries) write_entry_json(w, e);
  w.end_array();
}

void write_per_game_entry_json(json::Writer& w, const PerGameEntry& e) {
  w.begin_object();
  w.key("tweak").string(e.tweak);
  w.key("exe").string(e.exe);
  w.key("prior");
  write_prior_json(w, e.prior);
  w.end_object();
}

void write_per_game_json(json::Writer& w, const std::vector<PerGameEntry>& entries) {
  w.begin_array();
  for (const PerGameEntry& e : entries) write_per_game_entry_json(w, e);
  w.end_array();
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// An array of exactly `n` elements ("invalid length {}, expected {}" as the
// reading rules word it for fixed-size arrays and tuples).
Done check_length(const Value& v, std::size_t n, std::string_view what) {
  // The type is tested before items() is used. With n = 3, an array of two gives "invalid length
  // 2, expected an array of length 3", while an array of four gives "invalid length 4, expected
  // fewer elements in array".
  if (!v.is_array()) return read::invalid_type(v, what);
  const std::size_t got = v.items().size();
  if (got < n) return read::error(fmt::format("invalid length {}, expected {}", got, what), v.span);
  if (got > n)
    return read::error(fmt::format("invalid length {}, expected fewer elements in array", got),
                       v.span);
  return {};
}

Read<MouseParams> read_mouse_params(const Value& v) {
  // The length check has to come first: the loop below indexes three elements without looking at
  // the size again.
  if (auto r = check_length(v, 3, "an array of length 3"); !r) return std::unexpected(r.error());
  MouseParams out{};
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = read::read_i32(v.items()[i]);
    if (!n) return std::unexpected(std::move(n.error()));
    out[i] = *n;
  }
  return out;
}

Read<std::pair<std::uint32_t, PriorityClass>> read_priority_item(const Value& v) {
  // Exactly two elements are guaranteed from here on, which the fixed indexes 0 and 1 rely on.
  if (auto r = check_length(v, 2, "a tuple of size 2"); !r) return std::unexpected(r.error());
  auto pid = read::read_u32(v.items()[0]);
  if (!pid) return std::unexpected(std::move(pid.error()));
  auto cls = read_priority_class(v.items()[1]);
  if (!cls) return std::unexpected(std::move(cls.error()));
  return std::pair{*pid, *cls};
}

// An optional field: absent or null is none.
template <class T, class F>
auto into_optional(std::optional<T>& target, F reader) {
  // The lambda keeps a pointer to the target, so the target has to outlive the reader. In
  // read_prior_json it is a field of the local record, which lives until after read_fields
  // returns.
  return [p = &target, reader](const Value& v) -> Done {
    if (v.is_null()) {
      p->reset();
      return {};
    }
    // The target is assigned only after the inner reader succeeded; a failure leaves it as it was.
    auto r = reader(v);
    if (!r) return std::unexpected(std::move(r.error()));
    *p = std::move(*r);
    return {};
  };
}

// Ends a case of read_prior_json: a failed read discards the partly filled struct and passes the
// error on, otherwise the struct's type selects the Prior alternative.
template <class T>
Read<Prior> done(Done r, T&& value) {
  if (!r) return std::unexpected(std::move(r.error()));
  return Prior{std::forward<T>(value)};
}

}  // namespace

Read<std::size_t> read_prior_kind(const Value& v) {
  if (!v.is_string()) return read::invalid_type(v, "variant identifier");
  auto index = read::match_word(v.as_string(), prior_kind_words);
  // Keeps the message of the failed match but attaches the span of this value, so the error points
  // at the word itself.
  if (!index) return read::error(std::move(index.error().message), v.span);
  return *index;
}

Read<Prior> read_prior_json(const Value& v) {
  auto kind = read::read_tag(v, "kind", prior_kind_words, "internally tagged enum Prior");
  if (!kind) return std::unexpected(std::move(kind.error()));
  // The index counts from 0 in prior_kind_words. The word "mouse" is at index 3, so case 3 builds
  // prior::Mouse, which is also alternative 3 of Prior. Inserting a kind in the middle means
  // renumbering the cases after it.
  switch (*kind) {
    case 0: {
      prior::Registry p;
      // A missing "value" leaves the optional in its initial empty state and null resets it, so
      // both read as "the value did not exist".
      auto r = read::read_fields(v, "struct variant Prior::Registry",
                                 {{"key", Need::required, read::into(p.key)},
                                  {"name", Need::required, read::into(p.name)},
                                  {"value", Need::optional, into_optional(p.value, read_reg_data)}});
      return done(std::move(r), std::move(p));
    }
    case 1: {
      prior::PowerScheme p;
      auto r = read::read_fields(v, "struct variant Prior::PowerScheme",
                                 {{"scheme", Need::required, read::into(p.scheme)}});
      return done(std::move(r), std::move(p));
    }
    case 2: {
      prior::PowerSetting p;
      auto r = read::read_fields(v, "struct variant Prior::PowerSetting",
                                 {{"scheme", Need::required, read::into(p.scheme)},
                                  {"subgroup", Need::required, read::into(p.subgroup)},
                                  {"setting", Need::required, read::into(p.setting)},
                                  {"ac", Need::required, read::into(p.ac)},
                                  {"dc", Need::required, read::into(p.dc)}});
      return done(std::move(r), std::move(p));
    }
    case 3: {
      prior::Mouse p;
      auto r = read::read_fields(v, "struct variant Prior::Mouse",
                                 {{"params", Need::required, read::into(p.params, read_mouse_params)}});
      return done(std::move(r), std::move(p));
    }
    case 4: {
      prior::Priority p;
      auto r = read::read_fields(
          v, "struct variant Prior::Priority",
          {{"pid", Need::required, read::into(p.pid)},
           {"class", Need::required, read::into(p.class_, read_priority_class)}});
      return done(std::move(r), std::move(p));
    }
    case 5: {
      prior::PriorityMany p;
      auto r = read::read_fields(v, "struct variant Prior::PriorityMany",
                                 {{"items", Need::required, read::into_list(p.items, read_priority_item)}});
      return done(std::move(r), std::move(p));
    }
    case 6: {
      prior::Throttling p;
      auto r = read::read_fields(v, "struct variant Prior::Throttling",
                                 {{"pid", Need::required, read::into(p.pid)}});
      return done(std::move(r), std::move(p));
    }
    // There are no fields to store, but the result of read_fields still decides whether the record
    // is accepted.
    case 7: return done(read::read_fields(v, "internally tagged enum Prior", {}), prior::KeepAwake{});
    case 8: {
      prior::Overlay p;
      auto r = read::read_fields(v, "struct variant Prior::Overlay",
                                 {{"overlay", Need::required, read::into(p.overlay)}});
      return done(std::move(r), std::move(p));
    }
    case 9: {
      prior::CpuSets p;
      auto r = read::read_fields(v, "struct variant Prior::CpuSets",
                                 {{"pid", Need::required, read::into(p.pid)},
                                  {"ids", Need::required, read::into_list(p.ids, read::read_u32)}});
      return done(std::move(r), std::move(p));
    }
    case 10: {
      prior::RegistryField p;
      // Only "old" may be left out; "existed" is required because an absent "old" alone does not
      // say whether the registry value was there.
      auto r = read::read_fields(v, "struct variant Prior::RegistryField",
                                 {{"key", Need::required, read::into(p.key)},
                                  {"name", Need::required, read::into(p.name)},
                                  {"field", Need::required, read::into(p.field)},
                                  {"old", Need::optional, into_optional(p.old, read::read_string)},
                                  {"existed", Need::required, read::into(p.existed)}});
      return done(std::move(r), std::move(p));
    }
    // Stands for index 11, "nothing", the last of the twelve words. A thirteenth word added
    // without its own case would also land here and be read as Nothing.
    default: return done(read::read_fields(v, "internally tagged enum Prior", {}), prior::Nothing{});
  }
}

Read<Entry> read_entry_json(const Value& v) {
  Entry e;
  // The nested prior goes through read_prior_json, so an error inside it fails the entry as a
  // whole.
  if (auto r = read::read_fields(v, "struct Entry",
                                 {{"tweak", Need::required, read::into(e.tweak)},
                                  {"prior", Need::required, read::into(e.prior, read_prior_json)}});
      !r)
    return std::unexpected(std::move(r.error()));
  return e;
}

// Checks form only. Whether the tweak could have made the recorded change is decided afterwards by
// entry_fits_catalog.
Read<std::vector<Entry>> read_entries_json(const Value& v) {
  return read::read_list(v, read_entry_json);
}

Read<PerGameEntry> read_per_game_entry_json(const Value& v) {
  PerGameEntry e;
  // The exe text is taken as it stands; that it is lower-case and a plain file name is tested in
  // per_game_entry_fits_catalog.
  if (auto r = read::read_fields(v, "struct PerGameEntry",
                                 {{"tweak", Need::required, read::into(e.tweak)},
                                  {"exe", Need::required, read::into(e.exe)},
                                  {"prior", Need::required, read::into(e.prior, read_prior_json)}});
      !r)
    return std::unexpected(std::move(r.error()));
  return e;
}

Read<std::vector<PerGameEntry>> read_per_game_json(const Value& v) {
  return read::read_list(v, read_per_game_entry_json);
}

}  // namespace vorflux
