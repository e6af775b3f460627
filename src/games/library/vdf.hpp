#pragma once
// Reader for Steam's key-value text format (libraryfolders.vdf, app
// manifests). These files sit in user-writable folders and are read by an
// elevated program, so nesting and size are bounded: deeper or larger text
// counts as malformed.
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

// Blocks nested deeper than this make the whole text malformed.
inline constexpr std::size_t kVdfMaxDepth = 64;
// A tree of more nodes than this (all levels together) is malformed: real
// library files hold a few thousand at most, and the cap bounds the memory a
// crafted file can make the reader take.
inline constexpr std::size_t kVdfMaxNodes = 100000;

// The top-level nodes of a VDF text, or nothing when it is malformed. The
// text is split into braces and quoted texts (comments and unquoted words
// are dropped) as it is parsed, so a token list of the whole file is never
// built.
std::optional<std::vector<VdfNode>> tokenize_vdf(std::string_view text);

// The first node whose key equals `key` ignoring ASCII case, or null.
const VdfNode* vdf_find(const std::vector<VdfNode>& nodes, std::string_view key);

}  // namespace vorflux
