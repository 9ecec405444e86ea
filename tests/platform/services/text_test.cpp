#include "platform/services/text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/run_game.h"

namespace engine::text {
namespace {

using namespace std::string_literals;

TEST(TextTest, Utf8IsCheckedAndCountedByCodePoint) {
  struct Case {
    std::string bytes;
    bool utf8;
    size_t codePoints;
  };
  const Case cases[] = {
      {"", true, 0},
      {"plain", true, 5},
      {"\u00e9t\u00e9", true, 3},
      {"\u20ac\U0001F697", true, 2},       // 3 and 4 bytes
      {"nul\0in"s, true, 6},               // NUL is a character
      {"\xF4\x8F\xBF\xBF", true, 1},       // U+10FFFF
      {"\x80\x80\x80\x80", false, 4},      // stray continuation bytes
      {"\xC3", false, 1},                  // cut short
      {"a\xE2\x82", false, 3},             // cut short after a character
      {"\xC0\xAF", false, 2},              // overlong '/'
      {"\xE0\x80\xAF", false, 3},          // overlong
      {"\xED\xA0\x80", false, 3},          // a surrogate
      {"\xF4\x90\x80\x80", false, 4},      // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", false, 5},  // five-byte form
      {"\xFF\xFE", false, 2},
      {"ok\xC3(", false, 4},  // a lead byte before a non-continuation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(isUtf8(c.bytes), c.utf8);
    EXPECT_EQ(codePoints(c.bytes), c.codePoints);
  }
}

TEST(TextTest, EscapeControlKeepsTextOnOneLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"nothing to do \u00e9", "nothing to do \u00e9"},
      {"a\nb", "a\\nb"},
      {"\r\n", "\\x0D\\n"},
      {"\t\x1b[31m\x7f", "\\x09\\x1B[31m\\x7F"},
      {"nul\0"s, "nul\\x00"},
      {"\xff not utf-8 is left alone", "\xff not utf-8 is left alone"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(escapeControl(in), out) << testing::PrintToString(in);
}

TEST(TextTest, JsonLineNeverThrowsAndIsAlwaysUtf8OnOneLine) {
  const nlohmann::json j = {{"name", "bad \xff\xfe bytes"}, {"line", "two\nlines"}, {"ok", "\u00e9"}};
  EXPECT_THROW((void)j.dump(), nlohmann::json::type_error);
  std::string line;
  ASSERT_NO_THROW(line = jsonLine(j));
  EXPECT_TRUE(isUtf8(line));
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const auto back = nlohmann::json::parse(line);
  EXPECT_EQ(back["name"], "bad \uFFFD\uFFFD bytes");
  EXPECT_EQ(back["line"], "two\nlines");
  EXPECT_EQ(back["ok"], "\u00e9");
}

// Every dump a script can ask for goes through jsonLine: bad bytes in a stored value, a logged line or an
// analytics row are escaped, and later dumps still work.
TEST(TextTest, AParseErrorQuotesOnlyTheStartOfWhatItRead) {
  // A token of any length ends up in the parser's own message ("last read: '...'").
  for (const std::string& text : {"{\"a\"" + std::string(5000, '\t') + "e}", "{\"a\":" + std::string(5000, '7') + "x}",
                                  "[\"" + std::string(5000, 'q')}) {
    std::string error;
    EXPECT_FALSE(parseJson(text, error));
    EXPECT_EQ(error.rfind("not valid JSON: ", 0), 0u) << error;
    EXPECT_LT(error.size(), 400u) << error;
  }
  std::string error;
  EXPECT_FALSE(parseJson("{\"a\" 1}", error));
  EXPECT_NE(error.find("expected ':'"), std::string::npos) << error;
}

TEST(TextTest, DumpsOfTextThatIsNotUtf8GoOn) {
  testing_support::TempDir dir;
  const auto r = testing_support::runGame("",
                                          "set-string name \"caf\xe9\"\ndump prefs\ndump log\ndump scene\n"
                                          "set-int coins 5\ndump prefs\nexpect-int coins 5\n",
                                          dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(R"({"key":"name","type":"string","value":"caf)"
                       "\xEF\xBF\xBD"
                       R"("})"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"({"key":"coins","type":"int","value":5})"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("path":)"), std::string::npos) << "no scene dump: " << r.out;
}

}  // namespace
}  // namespace engine::text
