// Names each row of a table of cases after its name field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::test
{

struct CaseName
{
    template <class Row> std::string operator()(const testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

} // namespace tarnwick::test
