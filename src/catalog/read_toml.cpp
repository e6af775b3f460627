// The one place that includes the TOML reader (it is slow to compile): turns
// a TOML document into the shared value tree.
#include <sstream>
#include <toml++/toml.h>

#include "catalog/read.hpp"

namespace vorflux::read {

namespace {

json::Position position(const toml::source_position& p) {
  return {static_cast<std::uint32_t>(p.line), static_cast<std::uint32_t>(p.column)};
}

// The reader's regions end one past their last character; ours include it.
Span span_of(const toml::source_region& r) {
  Span s{position(r.begin), position(r.end)};
  // Stepping back one column makes the end inclusive: a three-character key at column 5 has the
  // region 5 to 8 and becomes 5 to 7. The guard leaves columns 0 and 1 alone: columns count from
  // 1, and taking one from an unsigned 0 would wrap to a huge number.
  if (s.end.column > 1) --s.end.column;
  return s;
}

// Declared ahead because convert_table and convert call each other, once per nesting level.
Value convert(const toml::node& node);

Value convert_table(const toml::table& table) {
  std::vector<json::Member> members;
  members.reserve(table.size());
  for (auto&& [key, node] : table) {  // ascending byte order of the keys
    json::Member m;
    m.key = std::string(key.str());
    m.key_span = span_of(key.source());
    m.value = convert(node);
    members.push_back(std::move(m));
  }
  return Value::make_object(std::move(members));
}

// The text is what the TOML reader's own stream output prints for the value. The inner key and
// string keep default spans; convert gives the enclosing object its span.
template <class T>
Value date_time(const toml::value<T>& v) {
  std::ostringstream text;
  text << v;
  json::Member m;
  m.key = "$__toml_private_datetime";
  m.value = Value::make_string(text.str());
  return Value::make_object({std::move(m)});
}

Value convert(const toml::node& node) {
  Value out;
  switch (node.type()) {
    case toml::node_type::table: out = convert_table(*node.as_table()); break;
    case toml::node_type::array: {
      const toml::array& a = *node.as_array();
      std::vector<Value> items;
      items.reserve(a.size());
      for (const toml::node& item : a) items.push_back(convert(item));
      out = Value::make_array(std::move(items));
      break;
    }
    case toml::node_type::string: out = Value::make_string(node.as_string()->get()); break;
    case toml::node_type::integer: out = Value::make_int(node.as_integer()->get()); break;
    case toml::node_type::floating_point: out = Value::make_float(node.as_floating_point()->get()); break;
    case toml::node_type::boolean: out = Value::make_bool(node.as_boolean()->get()); break;
    case toml::node_type::date: out = date_time(*node.as_date()); break;
    case toml::node_type::time: out = date_time(*node.as_time()); break;
    case toml::node_type::date_time: out = date_time(*node.as_date_time()); break;
    case toml::node_type::none: break;
  }
  // Set after the switch because the cases replace the whole Value, which would discard a span set
  // earlier.
  out.span = span_of(node.source());
  return out;
}

}  // namespace

Result<Value> parse_toml(std::string_view text) {
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    Span where = span_of(e.source());
    // An empty region arrives here with its end before its begin: 5 to 5 leaves span_of as 5 to 4.
    // That, and a region over several lines, shrinks to its first character, so the marker stays
    // on one line.
    if (where.end.line != where.begin.line || where.end.column < where.begin.column) where.end = where.begin;
    return fail(toml_error_text(text, Error{std::string(e.description()), where}));
  }
  Value root = convert_table(parsed.table());
  root.span = Span{{1, 1}, {1, 1}};  // errors about the whole document point at its start
  return root;
}

}  // namespace vorflux::read
