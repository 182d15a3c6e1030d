// Prints a row of a table of cases by its name, not its raw bytes, in the
// messages of a failing row. A file whose rows live in an unnamed namespace
// brings it in with `using tarnwick::test::PrintTo;` there.
#pragma once

#include <ostream>
#include <string_view>

namespace tarnwick::test
{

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
