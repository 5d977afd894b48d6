#pragma once

#include "core/catalog/Candidate.h"
#include "core/catalog/MatchContext.h"
#include "core/catalog/MatchOutcome.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace vorlune {

// Turns typed or spoken text into desktops. Pure functions of their arguments
// and of MatcherTuning; only the spoken forms of candidates' phrases are
// remembered between calls.
namespace FuzzyMatcher {

// The Board's type-to-filter: the candidates that fit the typed text, best first.
QList<ScoredCandidate> rank(QStringView query, const QList<Candidate> &candidates, const MatchContext &context);

// What one (possibly unfinished) transcript means.
MatchOutcome match(QStringView transcript, const QList<Candidate> &candidates, const MatchContext &context);

// The parts both entry points build on. Texts passed to phraseScore() and
// scored() are already in spoken form; candidateScore() normalises the phrases.
double phraseScore(QStringView query, QStringView phrase, bool isFilter);
double candidateScore(QStringView query, const Candidate &candidate, bool isFilter);
QList<ScoredCandidate> scored(QStringView query, const QList<Candidate> &candidates, const MatchContext &context);
// 0 for the display under the pointer, 1 for the menu-bar display, else 2 plus
// the display's place in `displays`.
int displayRank(const DisplayId &display, const MatchContext &context, const QList<DisplayId> &displays);
// A stable sort by display rank.
QList<Candidate> contextOrder(const QList<Candidate> &candidates, const MatchContext &context,
                              const QList<DisplayId> &displays);
// The displays of the candidates in the order they first appear.
QList<DisplayId> displaysOf(const QList<Candidate> &candidates);

} // namespace FuzzyMatcher

} // namespace vorlune
