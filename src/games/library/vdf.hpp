#pragma once
// Reader for Steam's key-value text format (libraryfolders.vdf, app
// manifests). These files sit in user-writable folders and are read by an
// elevated program, so nesting is bounded: deeper text counts as malformed.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorflux {

// One node: a key and either a text or a block of child nodes. Keys need not
// be unique; lookups take the first match.
struct VdfNode {
  std::string key;
  bool is_block = false;
  std::string text;               // when !is_block
  std::vector<VdfNode> children;  // when is_block
  bool operator==(const VdfNode&) const = default;
};

struct VdfToken {
  enum class Kind { open, close, text };
  Kind kind = Kind::text;
  std::string text;  // for Kind::text
  bool operator==(const VdfToken&) const = default;
};

// Blocks nested deeper than this make the whole text malformed.
inline constexpr std::size_t kVdfMaxDepth = 64;

// Splits the text into braces and quoted texts (comments and unquoted words
// are dropped).
std::vector<VdfToken> vdf_tokens(std::string_view text);

// Reads one level of nodes from `pos` (advanced past what was read); nothing
// when the tokens do not form a tree.
std::optional<std::vector<VdfNode>> parse_vdf_tree(const std::vector<VdfToken>& tokens,
                                                   std::size_t& pos);

// The top-level nodes of a VDF text, or nothing when it is malformed.
std::optional<std::vector<VdfNode>> tokenize_vdf(std::string_view text);

// The first node whose key equals `key` ignoring ASCII case, or null.
const VdfNode* vdf_find(const std::vector<VdfNode>& nodes, std::string_view key);

}  // namespace vorflux
