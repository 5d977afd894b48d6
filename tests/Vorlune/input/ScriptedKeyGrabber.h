/*
 * Keeps the set of combinations taken, and passes on a press only while its exact combination,
 * modifiers included, is in that set.
 */
#pragma once

#include "core/common/KeyGrabber.h"

#include <QSet>
#include <optional>

namespace vorlune::test {

// Takes every combination unless told to refuse; the test presses keys.
class ScriptedKeyGrabber : public KeyGrabber {
public:
    std::expected<void, QString> grab(KeyCombination combination) override
    {
        if (refusal)
            return std::unexpected(*refusal);
        grabbed.insert(combination);
        return {};
    }
    void release(KeyCombination combination) override { grabbed.remove(combination); }
    void press(KeyCombination combination)
    {
        if (grabbed.contains(combination))
            emit pressed(combination);
    }

    QSet<KeyCombination> grabbed;
    // While set, a grab fails with this text and takes nothing; combinations taken earlier stay.
    std::optional<QString> refusal;
};

} // namespace vorlune::test
