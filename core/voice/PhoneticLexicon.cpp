/*
 * Looks words up in the synthesiser's lexicon and rewrites the phones for the recogniser, beside a
 * small fixed table of further variants.
 */
#include "core/voice/PhoneticLexicon.h"

#include "core/voice/SpeechLibraries.h"

#include <QHash>
#include <QStringList>
#include <mutex>

namespace vorlune {

QString PhoneticLexicon::pronounce(const QString &word)
{
    const SpeechLibraries *speech = SpeechLibraries::get();
    if (!speech)
        return {};
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Created by the first call that gets here and then kept for all later ones. The lock above
    // also covers the lookups, so one thread at a time uses the lexicon.
    static cst_lexicon *const lexicon = speech->cmu_lex_init();
    const QByteArray text = word.toLower().toLatin1();
    if (text.isEmpty() || !lexicon)
        return {};
    cst_val *phones = speech->lex_lookup(lexicon, text.constData(), nullptr, nullptr);
    QStringList out;
    for (const cst_val *item = phones; item; item = speech->val_cdr(item)) {
        // The stress digit has to go before the comparisons below: "ax0" becomes "AX0", then "AX",
        // and ends as "AH".
        QString phone = QString::fromLatin1(speech->val_string(speech->val_car(item))).toUpper();
        // The synthesiser marks stress with digits and has a schwa the recogniser lacks.
        while (!phone.isEmpty() && phone.back().isDigit())
            phone.chop(1);
        if (phone == QLatin1String("AX"))
            phone = QStringLiteral("AH");
        if (!phone.isEmpty() && phone != QLatin1String("PAU"))
            out.append(phone);
    }
    // The list can be freed now, as the phones were copied into strings.
    if (phones)
        speech->delete_val(phones);
    return out.join(QLatin1Char(' '));
}

QStringList PhoneticLexicon::variants(const QString &word)
{
    static const QHash<QString, QStringList> table{
        {QStringLiteral("one"), {QStringLiteral("W AA N")}},
        {QStringLiteral("four"), {QStringLiteral("F OW R")}},
    };
    // The match is exact, so "one" finds its variant but "One" gets an empty list.
    return table.value(word);
}

} // namespace vorlune
