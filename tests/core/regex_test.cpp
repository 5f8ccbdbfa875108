/*
 * Pins down what the Regex wrapper promises its callers: byte-wise matching with ASCII classes,
 * numbered groups, repeated and anchored search, refusal of bad patterns, and escaping. Most tests
 * build a pattern and look at the optional match that Search or MatchAt returns. The last two
 * cover state beyond a single search: one pattern used by several threads at once, and step limits
 * that act on searches for as long as the limit object lives.
 */
#include "core/regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vel::core {
namespace {

// Copies the text of each match, feeding the previous match back into Next. If Next stopped
// advancing, the cap would end the loop with n + 2 entries, so the caller's comparison fails
// instead of hanging.
std::vector<std::string> AllMatches(const Regex& regex, std::string_view text)
{
    std::vector<std::string> found;
    // Bounded: a text of n bytes has at most n + 1 matches.
    for (auto m = regex.Search(text); m && found.size() <= text.size() + 1;
         m = regex.Next(text, *m))
        found.emplace_back(m->Group(0));
    return found;
}

TEST(Regex, LeftmostMatchWithNumberedGroups)
{
    const Regex regex(R"((\d+)-(\d+))");
    const auto m = regex.Search("ab 12-34 56-78");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->Group(0), "12-34");
    EXPECT_EQ(m->Group(1), "12");
    EXPECT_EQ(m->Group(2), "34");
    // The pattern has two groups; a higher number gives empty text, not an error.
    EXPECT_EQ(m->Group(3), "");
    EXPECT_EQ(m->Begin(), 3u);
    // End is one past the last matched byte: "12-34" covers bytes 3 to 7.
    EXPECT_EQ(m->End(), 8u);
    EXPECT_FALSE(regex.Search("none").has_value());
}

TEST(Regex, CaseSensitiveDotTakesLineBreaks)
{
    EXPECT_FALSE(Regex("abc").Contains("ABC"));
    EXPECT_TRUE(Regex("a.c").Contains("a\nc"));
    EXPECT_TRUE(Regex("a.c").Contains("a\rc"));
}

TEST(Regex, WordAndDigitClassesAreAscii)
{
    const Regex word(R"(^\w+$)");
    EXPECT_TRUE(word.Contains("Az09_"));
    // The last two bytes are one accented letter in UTF-8, and neither counts as a word character.
    // The Cyrillic letter and the Arabic digit below are refused likewise.
    EXPECT_FALSE(word.Contains("caf\xC3\xA9"));
    EXPECT_FALSE(word.Contains("\xD0\xB1"));
    EXPECT_FALSE(Regex(R"(\d)").Contains("\xD9\xA1"));
    // A byte that is not valid UTF-8 is just a byte.
    EXPECT_TRUE(Regex("\xFF").Contains("a\xFF"));
}

TEST(Regex, WordBoundaryAtTheEndsAndBetweenClasses)
{
    const Regex boundary(R"(=(\w+)\b)");
    EXPECT_EQ(boundary.Search("v=80")->Group(1), "80");
    EXPECT_EQ(boundary.Search("v=80 ")->Group(1), "80");
    EXPECT_EQ(boundary.Search("v=80\xC3\xA9")->Group(1), "80");
}

TEST(Regex, DollarOnlyAtTheVeryEnd)
{
    const Regex whole(R"(^\d+$)");
    EXPECT_TRUE(whole.Contains("5555"));
    // By default PCRE2 also lets $ match before a final line break; here a value with a trailing
    // "\n" must fail.
    EXPECT_FALSE(whole.Contains("5555\n"));
    EXPECT_FALSE(whole.Contains("55\n55"));
}

TEST(Regex, OwnWhiteSpaceClassLeavesOutVerticalTab)
{
    // PCRE2's \s takes a vertical tab; the page patterns spell their white space out instead.
    EXPECT_TRUE(Regex(R"(a\sb)").Contains("a\x0b"
                                          "b"));
    const Regex space("a[ \\t\\n\\r\\f]b");
    for (const char c : {' ', '\t', '\n', '\r', '\f'})
        EXPECT_TRUE(space.Contains(std::string("a") + c + "b")) << int(c);
    // The literal is split because "\x0bb" would be read as one longer hex escape.
    EXPECT_FALSE(space.Contains("a\x0b"
                                "b"));
}

TEST(Regex, LazyQuantifiersTakeTheNearestEnd)
{
    const std::string text = "<s>1</s><s>2</s>";
    EXPECT_EQ(AllMatches(Regex("<s>.*</s>"), text), std::vector<std::string>{text});
    EXPECT_EQ(AllMatches(Regex("<s>.*</s>", Regex::Quantifiers::Lazy), text),
              (std::vector<std::string>{"<s>1</s>", "<s>2</s>"}));
}

TEST(Regex, RepeatedSearchGoesOnAfterThePreviousMatch)
{
    // Matches do not overlap: bytes 0-1 and 2-3 are taken, and the single "a" left is too short.
    // In the next case the empty matches lie at 0, 3 and 4, around "xx" at 1.
    EXPECT_EQ(AllMatches(Regex("aa"), "aaaaa"), (std::vector<std::string>{"aa", "aa"}));
    // Empty matches are found once each and do not stall the search.
    EXPECT_EQ(AllMatches(Regex("x*"), "axxb"), (std::vector<std::string>{"", "xx", "", ""}));
    EXPECT_EQ(AllMatches(Regex(""), "ab"), (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(AllMatches(Regex("x*"), "").size() == 1);
}

TEST(Regex, MatchAtIsAnchored)
{
    const Regex regex("b+");
    EXPECT_FALSE(regex.MatchAt("abb", 0).has_value());
    ASSERT_TRUE(regex.MatchAt("abb", 1).has_value());
    EXPECT_EQ(regex.MatchAt("abb", 1)->Group(0), "bb");
    // A start past the end of the text (4 in a text of 3) means no match, for Search as well.
    EXPECT_FALSE(regex.MatchAt("abb", 4).has_value());
    EXPECT_FALSE(regex.Search("abb", 4).has_value());
}

TEST(Regex, DeepBacktrackingStillFindsTheMatch)
{
    // Each repetition of the group is a backtracking point: far more than the machine code's
    // stack holds.
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "ab";
    text += "c";
    // Running out of stack must not be reported as "no match"; the whole text of 10001 bytes has
    // to be found.
    const auto m = Regex("(a|b)*c").Search(text);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->Begin(), 0u);
    EXPECT_EQ(m->End(), text.size());
}

TEST(Regex, BadPatternsAreRefused)
{
    EXPECT_THROW(Regex("("), std::invalid_argument);
    // Seven groups are the most a pattern may have; the eighth makes the constructor throw.
    EXPECT_THROW(Regex("(a)(b)(c)(d)(e)(f)(g)(h)"), std::invalid_argument);
    EXPECT_NO_THROW(Regex("(a)(b)(c)(d)(e)(f)(g)"));
}

TEST(Regex, EscapedTextMatchesOnlyItself)
{
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    // The text begins with a zero byte, so neither the escaping nor the pattern may stop at a
    // terminator.
    const Regex literal("^" + RegexEscape(every) + "$");
    EXPECT_TRUE(literal.Contains(every));
    EXPECT_FALSE(literal.Contains(every.substr(1)));
    EXPECT_EQ(RegexEscape("B505"), "B505");
    EXPECT_FALSE(Regex(RegexEscape("a.c")).Contains("abc"));
    // Unescaped, a leading (*UTF) is an option to PCRE2 and the rest would match "a".
    EXPECT_FALSE(Regex(RegexEscape("(*UTF)a")).Contains("a"));
}

TEST(Regex, OnePatternSearchedFromSeveralThreads)
{
    static const Regex& shared = *new Regex(R"(name=(\w+) value=(\d+))");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run; wrong
        // is shared, hence atomic, and is read only after every join.
        threads.emplace_back([t, &wrong] {
            const std::string text =
                "x name=T" + std::to_string(t) + " value=" + std::to_string(t * 11) + " y";
            for (int i = 0; i < 2000; ++i) {
                const auto m = shared.Search(text);
                if (!m || m->Group(1) != "T" + std::to_string(t) ||
                    m->Group(2) != std::to_string(t * 11))
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Regex, StepLimitCountsOnlySearchesThatRunAway)
{
    const Regex linear("<input[^>]*>");
    const Regex nested("(a+)+[bc]");
    const std::string page = std::string(20000, 'x') + "<input name=a>";
    // A run of 28 can be split into groups in 2^27 ways, which is what makes the nested pattern
    // run away.
    const std::string trap(28, 'a');
    // Made after both patterns, yet it applies to them: the limit takes effect when a search runs,
    // not when a pattern is built. A search that hits it returns "no match" and adds one to
    // Reached.
    const RegexStepLimit outer(1000, 4);
    {
        const RegexStepLimit inner(1000, 4);
        EXPECT_TRUE(linear.Contains(page));
        EXPECT_EQ(inner.Reached(), 0U);
        // Nested repeats on a text without a "b" or "c" try every split of the run of "a"s.
        EXPECT_FALSE(nested.Contains(trap));
        EXPECT_EQ(inner.Reached(), 1U);
    }
    // The inner limit counted its own search; the outer one counts on after it.
    EXPECT_TRUE(nested.Contains(trap + "b"));
    EXPECT_EQ(outer.Reached(), 0U);
    EXPECT_FALSE(nested.Contains(trap));
    EXPECT_EQ(outer.Reached(), 1U);
}

} // namespace
} // namespace vel::core
