#pragma once

#include "core/catalog/Candidate.h"
#include "core/catalog/VoiceCommand.h"

#include <QList>
#include <optional>

namespace vorlune {

// What one transcript means.
class MatchOutcome {
public:
    enum class Kind { accepted, ambiguous, none, command, keepListening };

    static MatchOutcome accepted(Candidate candidate, double score)
    {
        return MatchOutcome(Kind::accepted, {std::move(candidate)}, score, std::nullopt);
    }
    // Two or three candidates, best first.
    static MatchOutcome ambiguous(QList<Candidate> candidates)
    {
        return MatchOutcome(Kind::ambiguous, std::move(candidates), 0, std::nullopt);
    }
    // best: the best score seen, 0 when nothing was scored.
    static MatchOutcome none(double best) { return MatchOutcome(Kind::none, {}, best, std::nullopt); }
    static MatchOutcome command(VoiceCommand command) { return MatchOutcome(Kind::command, {}, 0, command); }
    static MatchOutcome keepListening() { return MatchOutcome(Kind::keepListening, {}, 0, std::nullopt); }

    Kind kind() const { return m_kind; }
    // The chosen candidate of an accepted outcome.
    const Candidate &candidate() const { return m_candidates.front(); }
    const QList<Candidate> &candidates() const { return m_candidates; }
    // The accepted score, or the best score of none.
    double score() const { return m_score; }
    std::optional<VoiceCommand> voiceCommand() const { return m_command; }

    bool operator==(const MatchOutcome &) const = default;

private:
    MatchOutcome(Kind kind, QList<Candidate> candidates, double score, std::optional<VoiceCommand> command)
        : m_kind(kind), m_candidates(std::move(candidates)), m_score(score), m_command(command) {}

    Kind m_kind;
    QList<Candidate> m_candidates;
    double m_score;
    std::optional<VoiceCommand> m_command;
};

} // namespace vorlune
