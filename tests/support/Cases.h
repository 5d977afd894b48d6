#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <span>

namespace vorlune::test {

// One row of a table of cases: what goes in, and what should come out of it.
template <typename Input, typename Expected>
struct Case {
    Input input;
    Expected expected;
};

// A row of a table of texts and what the function under test makes of each.
using TextCase = Case<QString, QString>;

// Passes each row's input through `makes` and checks what comes out; a failure
// names the input.
template <typename Function>
void expectEachText(std::span<const TextCase> cases, Function &&makes)
{
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(makes(c.input), c.expected);
    }
}

} // namespace vorlune::test
