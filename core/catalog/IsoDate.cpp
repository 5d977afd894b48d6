/*
 * Turns dates into UTC text and back, and cuts them to whole seconds because the text has no place
 * for a fraction.
 */
#include "core/catalog/IsoDate.h"

#include <QRegularExpression>

namespace vorlune::isodate {

QString text(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

std::optional<QDateTime> fromText(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    // The pattern comes first because Qt::ISODate also takes other forms, such as a date alone;
    // the parser then refuses impossible values such as month 13.
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QDateTime wholeSeconds(const QDateTime &date)
{
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);
}

QDateTime nowWholeSeconds()
{
    return wholeSeconds(QDateTime::currentDateTimeUtc());
}

} // namespace vorlune::isodate
