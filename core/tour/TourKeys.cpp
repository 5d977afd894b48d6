#include "core/tour/TourKeys.h"

#include "core/common/KeyNames.h"
#include "core/common/ModifierFlags.h"

namespace vorlune {

const TourKeys &TourKeys::standard()
{
    static const QString alt = KeyNames::ofModifiers(modifier::option).value(0);
    static const TourKeys keys{KeyNames::ofModifiers(modifier::control | modifier::option), false,
                               {alt, KeyNames::space}, alt};
    return keys;
}

QStringList TourKeys::keyNames(const QString &description)
{
    QStringList names;
    qsizetype start = 0;
    while (start < description.size()) {
        // Searching from one past the start lets a key that is itself a plus sign stand.
        const qsizetype plus = description.indexOf(u'+', start + 1);
        const qsizetype end = plus < 0 ? description.size() : plus;
        const QString name = description.mid(start, end - start).trimmed();
        if (!name.isEmpty())
            names << name;
        start = end + 1;
    }
    return names;
}

} // namespace vorlune
