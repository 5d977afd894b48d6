#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <span>

namespace vorlune::test {

// One row of a table of texts: what goes in, and what the function under test
// should make of it.
struct TextCase {
    QString input;
    QString expected;
};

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
