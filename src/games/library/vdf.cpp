#include "games/library/vdf.hpp"

#include "games/ascii.hpp"

namespace vorflux {
namespace {

struct VdfToken {
  enum class Kind { open, close, text };
  Kind kind = Kind::text;
  std::string text;  // for Kind::text
};

// Yields the tokens of a text one at a time, so a parse holds only the
// nodes it keeps, never the whole token list.
class VdfLexer {
 public:
  explicit VdfLexer(std::string_view text) : text_(text) {}

  std::optional<VdfToken> next() {
    const std::size_t n = text_.size();
    while (i_ < n) {
      char c = text_[i_];
      if (c == '{') {
        ++i_;
        return VdfToken{VdfToken::Kind::open, {}};
      }
      if (c == '}') {
        ++i_;
        return VdfToken{VdfToken::Kind::close, {}};
      }
      if (c == '"') return quoted();
      if (c == '/') {
        if (i_ + 1 < n && text_[i_ + 1] == '/') {
          std::size_t eol = text_.find('\n', i_ + 2);
          i_ = eol == std::string_view::npos ? n : eol + 1;
        } else {
          ++i_;  // a lone slash is dropped
        }
        continue;
      }
      ++i_;  // white space and unquoted words are not tokens
    }
    return std::nullopt;
  }

 private:
  VdfToken quoted() {
    const std::size_t n = text_.size();
    std::string value;
    ++i_;
    while (i_ < n && text_[i_] != '"') {
      if (text_[i_] == '\\') {
        if (i_ + 1 >= n) {
          ++i_;  // a backslash at the very end is dropped
          break;
        }
        char e = text_[i_ + 1];
        value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        i_ += 2;
      } else {
        value += text_[i_++];
      }
    }
    if (i_ < n) ++i_;  // the closing quote
    return {VdfToken::Kind::text, std::move(value)};
  }

  std::string_view text_;
  std::size_t i_ = 0;
};

// One level of nodes; `nodes_left` is the budget shared by the whole tree.
std::optional<std::vector<VdfNode>> parse_level(VdfLexer& source, std::size_t depth, std::size_t& nodes_left) {
  std::vector<VdfNode> nodes;
  while (auto key = source.next()) {
    if (key->kind == VdfToken::Kind::open) return std::nullopt;
    if (key->kind == VdfToken::Kind::close) return nodes;
    auto value = source.next();
    if (!value) return std::nullopt;
    if (nodes_left == 0) return std::nullopt;
    --nodes_left;
    VdfNode node;
    node.key = std::move(key->text);
    if (value->kind == VdfToken::Kind::open) {
      if (depth >= kVdfMaxDepth) return std::nullopt;
      auto block = parse_level(source, depth + 1, nodes_left);
      if (!block) return std::nullopt;
      node.is_block = true;
      node.children = std::move(*block);
    } else if (value->kind == VdfToken::Kind::close) {
      // A closing brace where a value belongs: keep it as the text and go on.
      node.text.push_back('}');
    } else {
      node.text = std::move(value->text);
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace

std::optional<std::vector<VdfNode>> tokenize_vdf(std::string_view text) {
  VdfLexer source(text);
  std::size_t nodes_left = kVdfMaxNodes;
  return parse_level(source, 0, nodes_left);
}

const VdfNode* vdf_find(const std::vector<VdfNode>& nodes, std::string_view key) {
  for (const VdfNode& node : nodes) {
    if (ascii_iequal(node.key, key)) return &node;
  }
  return nullptr;
}

}  // namespace vorflux
