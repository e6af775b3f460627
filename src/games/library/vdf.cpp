#include "games/library/vdf.hpp"

#include "games/ascii.hpp"

namespace vorflux {
namespace {

std::optional<std::vector<VdfNode>> parse_level(const std::vector<VdfToken>& tokens,
                                                std::size_t& pos, std::size_t depth) {
  std::vector<VdfNode> nodes;
  while (pos < tokens.size()) {
    const VdfToken& key = tokens[pos];
    if (key.kind == VdfToken::Kind::open) return std::nullopt;
    ++pos;
    if (key.kind == VdfToken::Kind::close) return nodes;
    if (pos >= tokens.size()) return std::nullopt;
    const VdfToken& value = tokens[pos];
    ++pos;
    VdfNode node;
    node.key = key.text;
    if (value.kind == VdfToken::Kind::open) {
      if (depth >= kVdfMaxDepth) return std::nullopt;
      auto block = parse_level(tokens, pos, depth + 1);
      if (!block) return std::nullopt;
      node.is_block = true;
      node.children = std::move(*block);
    } else if (value.kind == VdfToken::Kind::close) {
      // A closing brace where a value belongs: keep it as the text and go on.
      node.text.push_back('}');
    } else {
      node.text = value.text;
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace

std::vector<VdfToken> vdf_tokens(std::string_view text) {
  std::vector<VdfToken> tokens;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '{') {
      tokens.push_back({VdfToken::Kind::open, {}});
      ++i;
    } else if (c == '}') {
      tokens.push_back({VdfToken::Kind::close, {}});
      ++i;
    } else if (c == '"') {
      std::string value;
      ++i;
      while (i < n && text[i] != '"') {
        if (text[i] == '\\') {
          if (i + 1 >= n) {
            ++i;  // a backslash at the very end is dropped
            break;
          }
          char e = text[i + 1];
          value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
        } else {
          value += text[i++];
        }
      }
      if (i < n) ++i;  // the closing quote
      tokens.push_back({VdfToken::Kind::text, std::move(value)});
    } else if (c == '/') {
      if (i + 1 < n && text[i + 1] == '/') {
        std::size_t eol = text.find('\n', i + 2);
        i = eol == std::string_view::npos ? n : eol + 1;
      } else {
        ++i;  // a lone slash is dropped
      }
    } else {
      ++i;  // white space and unquoted words are not tokens
    }
  }
  return tokens;
}

std::optional<std::vector<VdfNode>> parse_vdf_tree(const std::vector<VdfToken>& tokens,
                                                   std::size_t& pos) {
  return parse_level(tokens, pos, 0);
}

std::optional<std::vector<VdfNode>> tokenize_vdf(std::string_view text) {
  std::vector<VdfToken> tokens = vdf_tokens(text);
  std::size_t pos = 0;
  return parse_vdf_tree(tokens, pos);
}

const VdfNode* vdf_find(const std::vector<VdfNode>& nodes, std::string_view key) {
  for (const VdfNode& node : nodes) {
    if (ascii_iequal(node.key, key)) return &node;
  }
  return nullptr;
}

}  // namespace vorflux
