/*
 * Maps a locale to the paths of its speech model under a root folder, and to a package name. Paths
 * are built without touching the disk; whether the files exist is a separate check, which the
 * folder scan makes for each candidate.
 */
#include "core/voice/SpeechModel.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vorlune {

std::optional<SpeechModel> SpeechModel::forLocale(const QLocale &locale, const QString &root)
{
    // Only the language counts, so en_GB gets the en-us model too.
    if (locale.language() != QLocale::English)
        return std::nullopt;
    const QString folder = root + QStringLiteral("/en-us");
    return SpeechModel{folder + QStringLiteral("/en-us"), folder + QStringLiteral("/cmudict-en-us.dict"),
        folder + QStringLiteral("/en-us.lm.bin")};
}

bool SpeechModel::isInstalled() const
{
    // The language model file is not looked for, so its absence does not change the answer.
    return QFileInfo(acousticFolder + QStringLiteral("/mdef")).isFile() && QFileInfo(dictionaryFile).isFile();
}

QList<QLocale> SpeechModel::installedLocales(const QString &root)
{
    static const QRegularExpression localeFolder(QStringLiteral("^[a-z]{2}-[a-z]{2}$"));
    QList<QLocale> locales;
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &folder : folders) {
        if (!localeFolder.match(folder).hasMatch())
            continue;
        // "en-us" becomes "en_US"; the pattern above guarantees two letters at either end.
        const QLocale locale(folder.left(2) + QLatin1Char('_') + folder.right(2).toUpper());
        const auto model = forLocale(locale, root);
        if (model && model->isInstalled())
            locales.append(locale);
    }
    return locales;
}

std::optional<QString> SpeechModel::packageFor(const QLocale &locale)
{
    if (locale.language() != QLocale::English)
        return std::nullopt;
    return QStringLiteral("pocketsphinx-en-us");
}

} // namespace vorlune
