/*
 * Turns the catalog's TOML text into checked records. The text goes through read_catalog to
 * read_catalog_document, which passes the array elements on to the preset, tweak and action
 * readers; validate_catalog then applies the rules that a single field cannot show, such as unique
 * ids and known presets. load_catalog_text runs the two in that order, and load_builtin_catalog
 * feeds it the built-in text. One kind number indexes action_type_words, kind_keys and the
 * alternatives of Action, and the switch in read_action and the range in needs_session_scope
 * depend on it, so a new kind must take the same place in all of them.
 */
#include "catalog/catalog.hpp"

#include <fmt/format.h>

#include <span>
#include <string>
#include <unordered_set>

#include "catalog/debug_text.hpp"
#include "util/exe_key.hpp"

namespace vorflux::embedded {
std::string_view catalog_toml();
}

namespace vorflux {

using json::Value;
using read::into;
using read::into_list;
using read::Need;
using read::Read;

namespace {

// The keys of each kind's table, in field order.
constexpr std::string_view registry_keys[] = {"key", "name", "value"};
constexpr std::string_view power_scheme_keys[] = {"scheme"};
constexpr std::string_view power_setting_keys[] = {"subgroup", "setting", "ac", "dc"};
constexpr std::string_view mouse_keys[] = {"enabled"};
constexpr std::string_view class_keys[] = {"class"};
constexpr std::string_view background_keys[] = {"class", "processes"};
constexpr std::string_view standby_keys[] = {"below_free_mb"};
constexpr std::string_view overlay_keys[] = {"overlay"};
constexpr std::string_view value_keys[] = {"value"};
constexpr std::string_view prefer_keys[] = {"prefer"};
constexpr std::string_view registry_field_keys[] = {"key", "name", "field", "value"};

// The row number is the kind number. Rows 5 and 6 are empty because those two kinds carry no
// fields, so action_field_key finds nothing in them.
constexpr std::span<const std::string_view> kind_keys[] = {
    registry_keys, power_scheme_keys, power_setting_keys, mouse_keys,   class_keys,
    {},            {},                background_keys,    standby_keys, overlay_keys,
    value_keys,    prefer_keys,       registry_field_keys};
// These checks compare lengths only. Two rows in swapped order would still compile, and
// read_action would then look for the wrong keys.
static_assert(std::size(kind_keys) == std::variant_size_v<Action>);
static_assert(std::size(action_type_words) == std::variant_size_v<Action>);

// Joins the outcome of read_fields with the record it filled. read_fields must have finished
// before the record is moved in here; on an error the partly filled record is dropped and only the
// error goes on.
template <class A>
Read<Action> done(read::Done r, A a) {
  if (!r) return std::unexpected(std::move(r.error()));
  return Action{std::move(a)};
}

}  // namespace

bool needs_session_scope(const Action& action) {
  const std::size_t kind = action.index();
  // Rests on the order of Action's alternatives: mouse_acceleration (3) gives false, game_priority
  // (4) to game_cpu_sets (11) give true, and registry_field (12) lies past the range, so
  // persistent tweaks may use it.
  return kind >= 4 && kind <= 11;
}

Read<std::size_t> read_action_type(std::string_view text) { return read::match_word(text, action_type_words); }

std::optional<std::size_t> action_field_key(std::size_t kind, std::string_view key) {
  // A kind number past the table gives none instead of reading beyond its end.
  if (kind >= std::size(kind_keys)) return std::nullopt;
  const auto keys = kind_keys[kind];
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return i;
  return std::nullopt;
}

// Kind 2 is power_setting, so "dc" gives 3, while a key of another kind, such as "scheme", gives
// none.
std::optional<std::size_t> action_power_setting_key(std::string_view key) { return action_field_key(2, key); }

Read<Action> read_action(const Value& v) {
  // An unknown or missing type is reported before any field error, since the row of keys to read
  // depends on it.
  auto kind = read::read_tag(v, "type", action_type_words, "internally tagged enum Action");
  if (!kind) return std::unexpected(std::move(kind.error()));
  // The cases below index this row by position, so k[1] is "name" for registry but "setting" for
  // power_setting. Reordering a row of kind_keys means reordering the matching case as well.
  const auto k = kind_keys[*kind];
  constexpr Need req = Need::required;
  // `type` is no field of any kind: the table reads below pass over it.
  switch (*kind) {
    case 0: {
      action::Registry a;
      auto r = read::read_fields(v, "struct variant Action::Registry",
                                    {{k[0], req, into(a.key)},
                                     {k[1], req, into(a.name)},
                                     {k[2], req, into(a.value, read_reg_data)}});
      return done(std::move(r), std::move(a));
    }
    case 1: {
      action::PowerScheme a;
      auto r = read::read_fields(v, "struct variant Action::PowerScheme", {{k[0], req, into(a.scheme)}});
      return done(std::move(r), std::move(a));
    }
    case 2: {
      action::PowerSetting a;
      // When the table has no dc key, nothing is written to a.dc and it stays empty, which
      // action_debug_text prints as None.
      auto r = read::read_fields(v, "struct variant Action::PowerSetting",
                                    {{k[0], req, into(a.subgroup)},
                                     {k[1], req, into(a.setting)},
                                     {k[2], req, into(a.ac)},
                                     {k[3], Need::optional, into(a.dc)}});
      return done(std::move(r), std::move(a));
    }
    case 3: {
      action::MouseAcceleration a;
      auto r = read::read_fields(v, "struct variant Action::MouseAcceleration", {{k[0], req, into(a.enabled)}});
      return done(std::move(r), a);
    }
    case 4: {
      action::GamePriority a;
      auto r = read::read_fields(v, "struct variant Action::GamePriority",
                                    {{k[0], req, into(a.class_, read_priority_class)}});
      return done(std::move(r), a);
    }
    // Nothing is read for kinds 5 and 6, so further keys in their tables are passed over without
    // an error.
    case 5: return Action{action::GamePowerThrottlingOff{}};
    case 6: return Action{action::KeepAwake{}};
    case 7: {
      action::BackgroundPriority a;
      auto r = read::read_fields(v, "struct variant Action::BackgroundPriority",
                                    {{k[0], req, into(a.class_, read_priority_class)},
                                     {k[1], req, into(a.processes)}});
      return done(std::move(r), std::move(a));
    }
    case 8: {
      action::StandbyPurge a;
      auto r = read::read_fields(v, "struct variant Action::StandbyPurge", {{k[0], req, into(a.below_free_mb)}});
      return done(std::move(r), a);
    }
    case 9: {
      action::PowerOverlay a;
      auto r = read::read_fields(v, "struct variant Action::PowerOverlay", {{k[0], req, into(a.overlay)}});
      return done(std::move(r), std::move(a));
    }
    case 10: {
      action::GpuPreference a;
      auto r = read::read_fields(v, "struct variant Action::GpuPreference", {{k[0], req, into(a.value)}});
      return done(std::move(r), a);
    }
    case 11: {
      action::GameCpuSets a;
      auto r = read::read_fields(v, "struct variant Action::GameCpuSets",
                                    {{k[0], req, into(a.prefer, read_cpu_set_preference)}});
      return done(std::move(r), a);
    }
    // read_tag returns an index into the 13 type words, so only 12, registry_field, gets here. Its
    // value is read as it stands, while that of registry goes through read_reg_data and names its
    // own type.
    default: {
      action::RegistryField a;
      auto r = read::read_fields(v, "struct variant Action::RegistryField",
                                    {{k[0], req, into(a.key)},
                                     {k[1], req, into(a.name)},
                                     {k[2], req, into(a.field)},
                                     {k[3], req, into(a.value)}});
      return done(std::move(r), std::move(a));
    }
  }
}

namespace {

Read<PresetDef> read_preset_def(const Value& v) {
  PresetDef p;
  // The entries write straight into p while read_fields runs. After an error p may hold some of
  // the texts, so it is dropped and not returned.
  if (auto r = read::read_fields(v, "struct PresetDef",
                                 {{"id", Need::required, into(p.id)},
                                  {"title", Need::required, into(p.title)},
                                  {"summary", Need::required, into(p.summary)}});
      !r)
    return std::unexpected(std::move(r.error()));
  return p;
}

Read<Tweak> read_one_tweak(const Value& v) {
  Tweak t;  // the defaults of the optional keys
  // The order of this list decides which missing key is named: with both id and title absent, the
  // error names id. Wrong values are reported in the order of the input instead. Each entry takes
  // one of the 64 places read_fields allows.
  if (auto r = read::read_fields(v, "struct Tweak",
                                 {
                                     {"id", Need::required, into(t.id)},
                                     {"title", Need::required, into(t.title)},
                                     {"summary", Need::required, into(t.summary)},
                                     {"detail", Need::required, into(t.detail)},
                                     {"scope", Need::required, into(t.scope, read_scope)},
                                     {"risk", Need::required, into(t.risk, read_risk)},
                                     {"reboot", Need::optional, into(t.reboot)},
                                     {"presets", Need::optional, into(t.presets)},
                                     {"genres", Need::optional, into_list(t.genres, read_genre_value)},
                                     {"form", Need::optional, into(t.form, read_form_factor)},
                                     {"min_build", Need::optional, into(t.min_build)},
                                     {"cpu", Need::optional, into(t.cpu, read_cpu_kind)},
                                     {"sources", Need::optional, into(t.sources)},
                                     {"actions", Need::required, into_list(t.actions, read_action)},
                                 });
      !r)
    return std::unexpected(std::move(r.error()));
  return t;
}

}  // namespace

Read<std::vector<Tweak>> read_tweak(const Value& v) { return read::read_list(v, read_one_tweak); }

// Checks only shape and types. A tweak that names an unknown preset or repeats an id still passes
// here and is caught by validate_catalog.
Read<Catalog> read_catalog_document(const Value& doc) {
  Catalog c;
  if (auto r = read::read_fields(doc, "struct Catalog",
                                 {{"preset", Need::required, into_list(c.preset, read_preset_def)},
                                  {"tweak", Need::required, into(c.tweak, read_tweak)}});
      !r)
    return std::unexpected(std::move(r.error()));
  return c;
}

bool is_protected_process_name(std::string_view name) {
  // Only the argument is lowered, so the entries of protected_process_names must be written in
  // lower case to match at all. "Explorer.EXE" matches "explorer.exe"; a name with a folder in
  // front or without its extension does not.
  const std::string lower = ascii_lower(name);
  for (std::string_view p : protected_process_names)
    if (lower == p) return true;
  return false;
}

Result<Catalog> read_catalog(std::string_view toml_text) {
  return read::read_toml_text(toml_text, read_catalog_document);
}

namespace {

Status check_registry_key(const Tweak& t, std::string_view key, std::string_view name) {
  // The key is searched for the phrase at any depth and in any ASCII case. The value name must be
  // the whole word, so "Debugger" is refused under every key, while "DebuggerPath" passes this
  // test.
  if (ascii_lower(key).find("image file execution options") != std::string::npos ||
      (name.size() == 8 && ascii_lower(name) == "debugger"))
    return fail(fmt::format("tweak {}: Image File Execution Options is only for launch priority, set in code", t.id));
  // The prefix is four letters and a backslash, compared with case: "hkcu\\" and the long form
  // "HKEY_CURRENT_USER\\" are both refused.
  if (key.size() < 5 || (key.substr(0, 5) != "HKCU\\" && key.substr(0, 5) != "HKLM\\"))
    return fail(fmt::format("tweak {}: registry key must start with HKCU\\ or HKLM\\", t.id));
  return {};
}

Status check_action(const Tweak& t, const Action& a) {
  if (needs_session_scope(a)) {
    // Only the pairing with persistent scope is an error here; the printed action in the message
    // shows which of the tweak's actions is meant.
    if (t.scope == Scope::persistent)
      return fail(fmt::format("tweak {}: action {} needs session scope", t.id, action_debug_text(a)));
    if (const auto* bg = std::get_if<action::BackgroundPriority>(&a)) {
      for (const std::string& p : bg->processes) {
        if (!p.empty() && is_protected_process_name(p))
          return fail(fmt::format("tweak {}: {} is a Windows process and must never be slowed down", t.id, p));
      }
    }
    // None of the kinds from 4 to 11 has a registry key field, so the key checks below do not
    // concern them.
    return {};
  }
  if (const auto* r = std::get_if<action::Registry>(&a)) return check_registry_key(t, r->key, r->name);
  if (const auto* f = std::get_if<action::RegistryField>(&a)) return check_registry_key(t, f->key, f->name);
  return {};  // power_scheme, power_setting, mouse_acceleration
}

}  // namespace

Status validate_catalog(const Catalog& catalog) {
  // The set holds views into the id strings of the catalog, not copies. The catalog is const here
  // and outlives the set, so the views stay valid.
  std::unordered_set<std::string_view> ids;
  ids.reserve(catalog.tweak.size());
  for (const Tweak& t : catalog.tweak) {
    // insert reports false when the id is already there, so it is the later of two equal ids that
    // ends the check.
    if (!ids.insert(t.id).second) return fail(fmt::format("duplicate tweak id {}", t.id));
    if (t.actions.empty()) return fail(fmt::format("tweak {} has no actions", t.id));
    for (const std::string& p : t.presets) {
      bool known = false;
      // A tweak without presets skips this search. If the catalog defines no presets, any preset a
      // tweak names is unknown.
      for (const PresetDef& def : catalog.preset) known = known || def.id == p;
      if (!known) return fail(fmt::format("tweak {} uses unknown preset {}", t.id, p));
    }
    if (t.scope == Scope::persistent && !t.genres.empty())
      return fail(fmt::format("persistent tweak {} cannot be genre-specific", t.id));
    // Actions are checked in their order in the tweak, and the first failure is returned as it is,
    // with the tweak's id already in its message.
    for (const Action& a : t.actions)
      if (auto r = check_action(t, a); !r) return r;
  }
  return {};
}

Result<Catalog> load_catalog_text(std::string_view toml_text) {
  auto catalog = read_catalog(toml_text);
  // A text that cannot be read returns before the rules run, so validate_catalog sees only a fully
  // read catalog.
  if (!catalog) return catalog;
  if (auto r = validate_catalog(*catalog); !r) return fail(std::move(r.error()));
  return catalog;
}

std::string_view builtin_catalog_text() { return embedded::catalog_toml(); }

// The built-in text passes through the same reader and rules as any other text, so a slip in it
// comes back as an error result that the caller has to handle.
Result<Catalog> load_builtin_catalog() { return load_catalog_text(builtin_catalog_text()); }

}  // namespace vorflux
