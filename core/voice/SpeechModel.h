#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace vorlune {

// Where the recogniser's acoustic model and pronouncing dictionary for one
// language live on this computer.
struct SpeechModel {
    QString acousticFolder;
    QString dictionaryFile;
    // The language model, which ranks the language's words by how often they are said.
    QString languageModelFile;

    static inline const QString defaultRoot = QStringLiteral("/usr/share/pocketsphinx/model");

    // The model that serves a locale, installed or not; none for a language no
    // model exists for. Every English locale is served by the US English model.
    static std::optional<SpeechModel> forLocale(const QLocale &locale, const QString &root = defaultRoot);
    bool isInstalled() const;
    // The locales whose model is installed under `root`, one per model folder
    // ("en-us"), in folder order.
    static QList<QLocale> installedLocales(const QString &root = defaultRoot);
    // The Debian package that installs the model serving a locale; none where no
    // package exists.
    static std::optional<QString> packageFor(const QLocale &locale);

    bool operator==(const SpeechModel &) const = default;
};

} // namespace vorlune
