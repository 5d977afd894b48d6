#pragma once

namespace vorlune {

// The thresholds and bonuses of name matching. They are read at every call, so
// a changed value counts from the next one; the application never changes them.
struct MatcherTuning {
    static inline double acceptThreshold = 0.75;
    static inline double ambiguityMargin = 0.08;
    static inline double certainScore = 0.999;
    static inline double partialAcceptThreshold = 0.9;
    static inline double partialMargin = 0.15;
    // Unrelated words share a letter or two, which Jaro-Winkler alone scores
    // 0.5 to 0.7: the Board lists only texts that fit better than that.
    static inline double filterThreshold = 0.7;
    static inline double voicePrefixBonus = 0.05;
    static inline double filterPrefixBonus = 0.15;
};

} // namespace vorlune
