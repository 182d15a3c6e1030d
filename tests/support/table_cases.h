// Helpers for tables of cases: each row is a struct with a `name` field.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace tarnwick::test
{

// Names each row of a parameterised test after its name field.
struct CaseName
{
    template <class Row> std::string operator()(const testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

// Prints a row by its name, not its raw bytes, in the messages of a failing
// row. A file whose rows live in an unnamed namespace brings it in with
// `using tarnwick::test::PrintTo;` there.
template <class Row>
requires requires(const Row& row)
{
    std::string_view(row.name);
}
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

} // namespace tarnwick::test
