#include <gtest/gtest.h>

#include "games/library/vdf.hpp"

namespace vorflux {
namespace {

VdfNode text_node(std::string key, std::string text) {
  VdfNode n;
  n.key = std::move(key);
  n.text = std::move(text);
  return n;
}

// An empty block differs from a pair with empty text only by is_block, so the flag is set here and
// left at its default in text_node.
VdfNode block_node(std::string key, std::vector<VdfNode> children) {
  VdfNode n;
  n.key = std::move(key);
  n.is_block = true;
  n.children = std::move(children);
  return n;
}

// How quoted texts, comments and everything else are read, seen in the
// nodes they make.
TEST(VdfTokens, QuotesEscapesCommentsAndUnquotedWords) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<VdfNode> nodes;
  };
  const Case cases[] = {
      {"braces and texts", "\"a\" { \"b\" \"c\" }", {block_node("a", {text_node("b", "c")})}},
      {"doubled backslash is one", R"("k" "D:\\Steam Library")", {text_node("k", "D:\\Steam Library")}},
      {"backslash n, t, q", R"("k" "x\ny\tz\q")", {text_node("k", "x\ny\tzq")}},
      {"backslash before a quote", R"("k" "say \"hi\"")", {text_node("k", "say \"hi\"")}},
      {"unterminated quote is kept", "\"k\" \"open end", {text_node("k", "open end")}},
      {"backslash at the very end is dropped", "\"k\" \"ab\\", {text_node("k", "ab")}},
      {"line breaks inside quotes", "\"k\" \"two\r\nlines\"", {text_node("k", "two\r\nlines")}},
      {"comment skips the rest of the line, quotes too", "\"k\" // \"x\" {\n\"y\"", {text_node("k", "y")}},
      {"comment at the end of input", "\"k\" \"a\" // \"b\"", {text_node("k", "a")}},
      {"a lone slash is dropped", "\"k\" /\"a\"/", {text_node("k", "a")}},
      {"unquoted words and conditions are ignored", "key \"k\" \"v\" [$WIN32] \"b\" {}",
       {text_node("k", "v"), block_node("b", {})}},
      {"non-ASCII text", "\"k\" \"\xE5\x86\x8D\xE5\x88\xB7\"", {text_node("k", "\xE5\x86\x8D\xE5\x88\xB7")}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokenize_vdf(c.text), c.nodes) << c.name;
}

TEST(VdfTree, TokenSequences) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::vector<VdfNode>> tree;
  };
  const Case cases[] = {
      {"a block", "\"a\" { \"b\" \"c\" }", std::vector{block_node("a", {text_node("b", "c")})}},
      {"a key without value fails", "\"a\" \"b\" \"c\"", std::nullopt},
      {"an opening brace first fails", "{ \"a\" \"b\"", std::nullopt},
      {"a block never closed is accepted", "\"a\" { \"b\" \"c\"", std::vector{block_node("a", {text_node("b", "c")})}},
      {"a top-level closing brace ends the text", "\"a\" \"b\" } \"c\" \"d\"", std::vector{text_node("a", "b")}},
      {"a brace as key inside a block fails", "\"a\" { { }", std::nullopt},
      {"a closing brace as value is text and the block goes on", "\"a\" { \"b\" } \"c\" \"d\" }",
       std::vector{block_node("a", {text_node("b", "}"), text_node("c", "d")})}},
      {"keys may repeat", "\"k\" \"1\" \"k\" \"2\"", std::vector{text_node("k", "1"), text_node("k", "2")}},
      {"empty", "", std::vector<VdfNode>{}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokenize_vdf(c.text), c.tree) << c.name;
}

TEST(VdfTree, UnquotedKeyMakesAPairAndAKeyWithoutValue) {
  // key "a" "b" "c": a = b, then c has no value.
  EXPECT_EQ(tokenize_vdf("key \"a\" \"b\" \"c\""), std::nullopt);
  EXPECT_EQ(tokenize_vdf("// only a comment\n  \t"), std::vector<VdfNode>{});
}

// Library files come from user-writable folders: nesting is bounded, and a
// deeper text is malformed instead of exhausting the stack.
TEST(VdfTree, NestingLimit) {
  // Puts one pair inside the given number of blocks: depth 2 gives "k" { "k" { "leaf" "v" } }. The
  // pair itself adds no level, so kVdfMaxDepth blocks still pass and one more fails.
  auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "\"k\" { ";
    text += "\"leaf\" \"v\"";
    for (std::size_t i = 0; i < depth; ++i) text += " }";
    return text;
  };
  EXPECT_TRUE(tokenize_vdf(nested(kVdfMaxDepth)).has_value());
  EXPECT_FALSE(tokenize_vdf(nested(kVdfMaxDepth + 1)).has_value());
  EXPECT_FALSE(tokenize_vdf(nested(100000)).has_value());
  // Unclosed blocks count too.
  std::string open;
  for (int i = 0; i < 100000; ++i) open += "\"k\"{";
  EXPECT_FALSE(tokenize_vdf(open).has_value());
}

// The node cap counts every node at every level, blocks included.
TEST(VdfTree, NodeCap) {
  auto pairs = [](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += "\"k\" \"v\" ";
    return text;
  };
  auto top = tokenize_vdf(pairs(kVdfMaxNodes));
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->size(), kVdfMaxNodes);
  EXPECT_FALSE(tokenize_vdf(pairs(kVdfMaxNodes + 1)).has_value());
  // One block node plus its children.
  EXPECT_TRUE(tokenize_vdf("\"b\" { " + pairs(kVdfMaxNodes - 1) + "}").has_value());
  EXPECT_FALSE(tokenize_vdf("\"b\" { " + pairs(kVdfMaxNodes) + "}").has_value());
  // Tokens after a top-level closing brace are never read, however many.
  EXPECT_TRUE(tokenize_vdf("\"a\" \"b\" }" + pairs(kVdfMaxNodes + 1)).has_value());
}

// The lookup takes the first of several equal keys, so "NAME" wins over the later "name" and gives
// "one". It compares whole keys: "nam" finds nothing, and a miss is a null pointer.
TEST(VdfFind, FirstMatchIgnoringAsciiCase) {
  auto tree = tokenize_vdf("\"AppState\" { \"NAME\" \"one\" \"name\" \"two\" }");
  ASSERT_TRUE(tree);
  const VdfNode* app = vdf_find(*tree, "appstate");
  ASSERT_NE(app, nullptr);
  const VdfNode* name = vdf_find(app->children, "name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text, "one");
  EXPECT_EQ(vdf_find(app->children, "nam"), nullptr);
}

}  // namespace
}  // namespace vorflux
