// The copy text of the lists and the rows of a plain text report.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/list_text.h"

namespace vel {
namespace {

TEST(JoinListRows, EveryRowEndsWithCrLf) {
    const std::vector<std::u16string> rows{u"one", u"", u"th\u00e9"};
    auto row_at = [&](std::size_t i) -> std::u16string_view { return rows[i]; };
    EXPECT_EQ(JoinListRows(3, row_at), std::u16string(u"one\r\n\r\nth\u00e9\r\n"));
    EXPECT_EQ(JoinListRows(0, row_at), std::nullopt);
}

TEST(ReportRows, CutsAtLineFeedsAndAtTheFirstBlankBeyondColumn75) {
    const std::u16string long_word(76, u'a');
    struct Case {
        std::u16string text;
        std::vector<std::u16string> rows;
    };
    const Case cases[] = {
        {u"", {}},
        {u"one\ntwo", {u"one", u"two"}},
        {u"one\n\ntwo\n", {u"one", u"", u"two"}},
        // The blank at position 75 stays; the one at 76 cuts and is dropped.
        {std::u16string(75, u'b') + u" c d", {std::u16string(75, u'b') + u" c", u"d"}},
        {long_word + u" rest", {long_word, u"rest"}},
        {long_word + u"\nx", {long_word, u"x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportRows(c.text), c.rows);
}

}  // namespace
}  // namespace vel
