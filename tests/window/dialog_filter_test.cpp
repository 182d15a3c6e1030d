/*
 * Runs a table of filter strings parted by bars through ToQtFilter and compares each with the form
 * Qt's file dialog takes.
 */
#include "window/dialog_filter.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;

struct FilterCase
{
    const char* name;
    const char* filter;
    const char* qt;
};

// Patterns already in the description's parentheses are replaced, not repeated, while other words
// there stay. The pattern *.* becomes a plain *, and a description without patterns gives an empty
// filter.
const FilterCase kFilters[] = {
    {"TheBrowseFilter", "SRAM Saves (*.sav)|*.sav|All Files (*.*)|*.*",
     "SRAM Saves (*.sav);;All Files (*)"},
    {"DescriptionWithoutPatterns", "Saves|*.sav", "Saves (*.sav)"},
    {"SeveralPatterns", "Images (*.sav;*.srm)|*.sav;*.srm", "Images (*.sav *.srm)"},
    {"OtherWordsInParentheses", "Saves (old)|*.sav", "Saves (old) (*.sav)"},
    {"DescriptionWithoutPattern", "Saves", ""},
    {"Empty", "", ""},
};

class DialogFilterTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(DialogFilterTest, BecomesTheToolkitsForm)
{
    EXPECT_EQ(ToQtFilter(GetParam().filter), GetParam().qt);
}

INSTANTIATE_TEST_SUITE_P(Filters, DialogFilterTest, ::testing::ValuesIn(kFilters),
                         tarnwick::test::CaseName());

} // namespace
} // namespace tarnwick
