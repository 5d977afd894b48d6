#include "core/voice/PhoneticLexicon.h"

#include <QStringList>
#include <mutex>

extern "C" {
#include <flite/flite.h>
cst_lexicon *cmu_lex_init(void);
}

namespace vorlune {

QString PhoneticLexicon::pronounce(const QString &word)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    static cst_lexicon *const lexicon = cmu_lex_init();
    const QByteArray text = word.toLower().toLatin1();
    if (text.isEmpty() || !lexicon)
        return {};
    cst_val *phones = lex_lookup(lexicon, text.constData(), nullptr, nullptr);
    QStringList out;
    for (const cst_val *item = phones; item; item = val_cdr(item)) {
        QString phone = QString::fromLatin1(val_string(val_car(item))).toUpper();
        // The synthesiser marks stress with digits and has a schwa the recogniser lacks.
        while (!phone.isEmpty() && phone.back().isDigit())
            phone.chop(1);
        if (phone == QLatin1String("AX"))
            phone = QStringLiteral("AH");
        if (!phone.isEmpty() && phone != QLatin1String("PAU"))
            out.append(phone);
    }
    if (phones)
        delete_val(phones);
    return out.join(QLatin1Char(' '));
}

} // namespace vorlune
