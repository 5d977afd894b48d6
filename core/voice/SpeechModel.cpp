#include "core/voice/SpeechModel.h"

#include <QFileInfo>

namespace vorlune {

std::optional<SpeechModel> SpeechModel::forLocale(const QLocale &locale, const QString &root)
{
    if (locale.language() != QLocale::English)
        return std::nullopt;
    const QString folder = root + QStringLiteral("/en-us");
    return SpeechModel{folder + QStringLiteral("/en-us"), folder + QStringLiteral("/cmudict-en-us.dict")};
}

bool SpeechModel::isInstalled() const
{
    return QFileInfo(acousticFolder + QStringLiteral("/mdef")).isFile() && QFileInfo(dictionaryFile).isFile();
}

} // namespace vorlune
