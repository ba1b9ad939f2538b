// Splitting label markup into coloured runs.

#include <gtest/gtest.h>

#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

using namespace skirmish;

namespace {

// Feeds markup strings to SplitRichText and compares the runs it returns, then checks that a Text
// label gives matching results and that colour values parse strictly. The base colour and size 20
// passed to the splitter are what unstyled text must come back with, so the grey here differs from
// the colours used in the tags.
const Color kBase{0.2f, 0.2f, 0.2f, 1};
const Color kRed{1, 0, 0, 1};
const Color kBlack{0, 0, 0, 1};

struct RunCase {
    const char* name;
    const char* markup;
    std::vector<TextRun> expected;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RichTextRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(RichTextRuns, SplitsMarkupIntoStyledRuns) {
    const RunCase& c = GetParam();
    std::vector<TextRun> runs = SplitRichText(c.markup, kBase, 20);
    // Has to be fatal: the loop indexes the expected runs by the actual count and would read past
    // their end on a mismatch.
    ASSERT_EQ(runs.size(), c.expected.size()) << c.markup;
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, c.expected[i].text) << c.markup << " run " << i;
        // Channels are compared with a tolerance because hex bytes become fractions, for example
        // 80 in hex is 128/255, about 0.502.
        EXPECT_NEAR(runs[i].color.r, c.expected[i].color.r, 1e-3f) << c.markup << " run " << i;
        EXPECT_NEAR(runs[i].color.g, c.expected[i].color.g, 1e-3f) << c.markup << " run " << i;
        EXPECT_NEAR(runs[i].color.b, c.expected[i].color.b, 1e-3f) << c.markup << " run " << i;
        EXPECT_NEAR(runs[i].color.a, c.expected[i].color.a, 1e-3f) << c.markup << " run " << i;
        EXPECT_EQ(runs[i].fontSize, c.expected[i].fontSize) << c.markup << " run " << i;
        EXPECT_EQ(runs[i].bold, c.expected[i].bold) << c.markup << " run " << i;
    }
}

// Closing a tag restores the style around it: in the nested case y is bold and still red, and z is
// back to the base colour. A rejected opening tag also leaves its closing tag as text, so the
// whole string stays one run. Markup with no text inside gives no runs at all.
INSTANTIATE_TEST_SUITE_P(
    Markup, RichTextRuns,
    ::testing::Values(
        RunCase{"plain", "7/12", {{"7/12", kBase, 20}}},
        RunCase{"hex_colour", "a<color=#ff0000>b</color>c",
                {{"a", kBase, 20}, {"b", kRed, 20}, {"c", kBase, 20}}},
        RunCase{"named_colour_listing", "(<color=black>3</color>) Name : <color=black>Archer</color>, ",
                {{"(", kBase, 20}, {"3", kBlack, 20}, {") Name : ", kBase, 20}, {"Archer", kBlack, 20},
                 {", ", kBase, 20}}},
        RunCase{"hex_with_alpha", "<color=#00ff0080>half</color>", {{"half", Color{0, 1, 0, 128.0f / 255}, 20}}},
        RunCase{"nested", "<color=red>x<b>y</b></color>z",
                {{"x", kRed, 20}, {"y", kRed, 20, true}, {"z", kBase, 20}}},
        RunCase{"size", "<size=30>big</size>", {{"big", kBase, 30}}},
        // Tags that are not markup stay visible, like any other text.
        RunCase{"bad_colour_kept", "<color=#zz0000>x</color>", {{"<color=#zz0000>x</color>", kBase, 20}}},
        RunCase{"unknown_tag_kept", "a <3 b <u>c</u>", {{"a <3 b <u>c</u>", kBase, 20}}},
        RunCase{"stray_close_kept", "x</color>", {{"x</color>", kBase, 20}}},
        RunCase{"unclosed_runs_to_end", "ok <color=red>alarm", {{"ok ", kBase, 20}, {"alarm", kRed, 20}}},
        RunCase{"empty_runs_dropped", "<color=red></color>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichText, LabelsKeepMarkupAndReportPlainText) {
    Text label;
    label.text = "Health : <color=black>120</color>, ";
    label.color = kBase;
    EXPECT_EQ(label.text, "Health : <color=black>120</color>, ");
    EXPECT_EQ(label.plainText(), "Health : 120, ");
    // The runs are the text before the number, the number itself and the trailing comma with its
    // space.
    ASSERT_EQ(label.Runs().size(), 3u);

    // With markup off the tags count as ordinary characters, so the single run equals the raw
    // string.
    label.richText = false;
    EXPECT_EQ(label.plainText(), label.text);
    ASSERT_EQ(label.Runs().size(), 1u);
    EXPECT_EQ(label.Runs()[0].text, label.text);
}

// Names match in any letter case. Three and seven hex digits are refused, while six work here and
// eight in the alpha case above; a refusal is an empty optional rather than a fallback colour.
TEST(RichText, ParsesColourValues) {
    EXPECT_EQ(ParseRichTextColor("#ffffff"), Color::white());
    EXPECT_EQ(ParseRichTextColor("BLACK"), Color::black());
    EXPECT_FALSE(ParseRichTextColor("#fff").has_value());
    EXPECT_FALSE(ParseRichTextColor("#ff00ff0").has_value());
    EXPECT_FALSE(ParseRichTextColor("notacolour").has_value());
}

}  // namespace
