#pragma once

#include "core/spaces/DisplayId.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vorlune {

struct Desktop;

// One desktop as name matching sees it.
struct Candidate {
    QString desktopKey;
    DisplayId display;
    int indexOnDisplay = 0;
    std::optional<int> userNumber;
    // As the user wrote them; matching normalises them at every call.
    QStringList phrases;

    // The stored name and aliases (else the shown name), and a full-screen
    // desktop's application name unless a phrase already says it.
    static Candidate fromDesktop(const Desktop &desktop);

    bool operator==(const Candidate &) const = default;
};

// A candidate with its score from 0 to 1.
struct ScoredCandidate {
    Candidate candidate;
    double score = 0;

    bool operator==(const ScoredCandidate &) const = default;
};

} // namespace vorlune
