#pragma once

#include <QString>
#include <optional>

namespace vorlune::app {

// The guide that ships with Vorlune: its README, installed as
// share/doc/vorlune/README.md beside the program's bin folder.
struct TourGuide {
    // Where the installed guide stands for a program in `programFolder`.
    static QString installedPath(const QString &programFolder);
    // The guide for a program in `programFolder`: the installed one; else, for a
    // program inside its build tree `buildTree`, the source tree's `sourceGuide`.
    // Only a regular file (or a link to one) counts. None: there is no guide.
    static std::optional<QString> find(const QString &programFolder, const QString &buildTree,
                                       const QString &sourceGuide);
    // The guide of the running program.
    static std::optional<QString> find();
};

} // namespace vorlune::app
