/*
 * Derives a desktop's icon and colour from its name. symbolName and color take the user's own
 * choice from the record first; without one, appearanceName picks the text to work from, and
 * symbolFor or colorFor turns that text into a symbol or a palette entry. Both end in stableHash,
 * which picks an entry by remainder, so the length and order of the fixed lists are part of the
 * result. The functions change no desktop and share just the constant tables, built on first use.
 */
#include "core/catalog/DesktopAppearance.h"

#include "core/catalog/Desktop.h"
#include "core/catalog/UnicodeText.h"

#include <unicode/ustring.h>

#include <QVarLengthArray>

#include <algorithm>

namespace vorlune::DesktopAppearance {

namespace {

// Full Unicode lower-casing without a locale, so the hash is the same everywhere.
QString lowerCased(QStringView text)
{
    if (text.isEmpty())
        return QString();
    // Lower-casing can lengthen a text: "İ" is one UTF-16 unit and becomes two, "i" and a
    // combining dot. The buffer leaves three units for one of input, plus one for the terminating
    // null. Texts of up to 42 units (42 * 3 + 1 = 127) stay on the stack.
    QVarLengthArray<char16_t, 128> buffer(text.size() * 3 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToLower(buffer.data(), int32_t(buffer.size()),
                                        reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()), "",
                                        &status);
    // Qt's own lower-casing stands in when ICU reports an error, so callers get usable text in
    // either case.
    if (U_FAILURE(status))
        return text.toString().toLower();
    return QString(reinterpret_cast<const QChar *>(buffer.constData()), length);
}

const QList<std::pair<QString, QString>> &keywordsLongestFirst()
{
    // Sorted once, on the first call, and shared from then on.
    static const QList<std::pair<QString, QString>> ordered = [] {
        QList<std::pair<QString, QString>> list = keywordSymbols();
        // A longer keyword is the more specific one: "web design" is about design.
        std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
            // The sort is stable, so keywords of equal length keep their table order: a desktop
            // named "mail code" gets the symbol of "code", which stands earlier in the table than
            // "mail".
            return UnicodeText::characterCount(a.first) > UnicodeText::characterCount(b.first);
        });
        return list;
    }();
    return ordered;
}

} // namespace

const QStringList &palette()
{
    // colorFor indexes this list by hash modulo its size. Adding, removing or moving an entry
    // therefore changes the derived colour of desktops that are already named.
    static const QStringList colors{"#6690E0", "#7C7BE0", "#9A72DD", "#BE6FD0", "#DC6BA8",
                                    "#DE6C7C", "#C98A5E", "#86A85A", "#5CAE7E", "#4E9FC4"};
    return colors;
}

const QStringList &fallbackSymbols()
{
    // The same holds here: symbolFor picks by remainder, so a change of length or order gives
    // existing names other symbols.
    static const QStringList symbols{"square.grid.2x2", "circle.grid.2x2", "square.stack",
                                     "rectangle.3.group", "diamond", "hexagon"};
    return symbols;
}

const QList<std::pair<QString, QString>> &keywordSymbols()
{
    // Keywords must be written in lower case, since symbolFor looks for them in lower-cased text.
    // Among keywords of equal length the earlier row wins; otherwise the place in the table has no
    // effect on the match.
    static const QList<std::pair<QString, QString>> table{
        {"code", "chevron.left.forwardslash.chevron.right"},
        {"dev", "chevron.left.forwardslash.chevron.right"},
        {"build", "hammer"},
        {"debug", "ant"},
        {"test", "checkmark.diamond"},
        {"deploy", "shippingbox"},
        {"ship", "shippingbox"},
        {"terminal", "terminal"},
        {"shell", "terminal"},
        {"server", "server.rack"},
        {"infra", "server.rack"},
        {"data", "cylinder.split.1x2"},
        {"database", "cylinder.split.1x2"},
        {"cloud", "cloud"},
        {"api", "point.3.connected.trianglepath.dotted"},
        {"git", "arrow.triangle.branch"},
        {"review", "text.magnifyingglass"},
        {"bug", "ant"},
        {"design", "paintbrush"},
        {"ui", "paintbrush"},
        {"ux", "paintbrush"},
        {"figma", "paintbrush"},
        {"photo", "photo"},
        {"image", "photo"},
        {"video", "video"},
        {"film", "film"},
        {"edit", "scissors"},
        {"music", "music.note"},
        {"audio", "waveform"},
        {"sound", "waveform"},
        {"podcast", "mic"},
        {"stream", "dot.radiowaves.left.and.right"},
        {"mail", "envelope"},
        {"email", "envelope"},
        {"inbox", "tray"},
        {"chat", "bubble.left.and.bubble.right"},
        {"slack", "bubble.left.and.bubble.right"},
        {"message", "bubble.left"},
        {"meeting", "person.2"},
        {"call", "phone"},
        {"zoom", "video"},
        {"social", "person.3"},
        {"write", "square.and.pencil"},
        {"writing", "square.and.pencil"},
        {"note", "note.text"},
        {"doc", "doc.text"},
        {"read", "book"},
        {"book", "book"},
        {"research", "magnifyingglass"},
        {"learn", "graduationcap"},
        {"study", "graduationcap"},
        {"idea", "lightbulb"},
        {"plan", "list.bullet.rectangle"},
        {"task", "checklist"},
        {"todo", "checklist"},
        {"work", "briefcase"},
        {"admin", "folder"},
        {"finance", "dollarsign.circle"},
        {"money", "dollarsign.circle"},
        {"invoice", "doc.plaintext"},
        {"sales", "chart.line.uptrend.xyaxis"},
        {"market", "megaphone"},
        {"growth", "chart.line.uptrend.xyaxis"},
        {"support", "lifepreserver"},
        {"legal", "scalemass"},
        {"hr", "person.crop.circle"},
        {"client", "person.crop.square"},
        {"customer", "person.crop.square"},
        {"home", "house"},
        {"personal", "heart"},
        {"family", "figure.2"},
        {"travel", "airplane"},
        {"trip", "airplane"},
        {"health", "cross.case"},
        {"fitness", "figure.run"},
        {"gym", "figure.run"},
        {"food", "fork.knife"},
        {"game", "gamecontroller"},
        {"play", "gamecontroller"},
        {"shop", "cart"},
        {"calendar", "calendar"},
        {"focus", "scope"},
        {"archive", "archivebox"},
        {"scratch", "trash"},
        {"temp", "trash"},
        {"web", "globe"},
        {"site", "globe"},
        {"browser", "safari"},
        {"search", "magnifyingglass"},
        {"seo", "chart.bar.doc.horizontal"},
        {"ai", "sparkles"},
        {"claude", "sparkles"},
        {"security", "lock.shield"},
        {"secret", "lock"},
    };
    return table;
}

quint64 stableHash(QStringView text)
{
    // Lower-casing first gives "Work" and "work" the same hash, and so the same colour and
    // fallback symbol.
    const QByteArray bytes = lowerCased(text).toUtf8();
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        // The cast to quint8 matters where char is signed: a UTF-8 byte such as 0xC3 would
        // otherwise widen to a value with its upper bits set and give another hash on such
        // platforms.
        hash ^= quint64(quint8(byte));
        // The product is meant to overflow: unsigned arithmetic wraps modulo 2^64, which is well
        // defined.
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::optional<QString> colorFor(QStringView name)
{
    const QStringView trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The remainder is taken while the value is still unsigned, so the index cannot be negative.
    // With ten colours, a hash whose last decimal digit is 7 picks index 7, "#86A85A".
    return palette().at(qsizetype(stableHash(trimmed) % quint64(palette().size())));
}

QString symbolFor(const std::optional<QString> &name, bool isFullscreen)
{
    // A missing name and a name of white space both end up as empty text here and get a symbol
    // that stands for no name.
    const QString lowered = lowerCased(name ? QStringView(*name).trimmed() : QStringView());
    if (lowered.isEmpty())
        return isFullscreen ? fullscreenSymbol : unnamedSymbol;
    for (const auto &[keyword, symbol] : keywordsLongestFirst()) {
        // A keyword counts anywhere in the text, also inside a word: "Redesign" contains "design"
        // and gets "paintbrush".
        if (lowered.contains(keyword))
            return symbol;
    }
    // Keywords were tried first, so a full-screen desktop of an application called "Terminal" gets
    // "terminal", and "macwindow" is left for names without a keyword.
    if (isFullscreen)
        return fullscreenSymbol;
    return fallbackSymbols().at(qsizetype(stableHash(lowered) % quint64(fallbackSymbols().size())));
}

std::optional<QString> appearanceName(const Desktop &desktop)
{
    if (desktop.record) {
        // Only spaces and tabs make a name blank here: a stored name of newlines still counts.
        const QString &stored = desktop.record->name;
        // all_of is true for an empty range, so an empty stored name counts as blank too.
        const bool blank = std::all_of(stored.cbegin(), stored.cend(),
                                       [](QChar c) { return UnicodeText::isHorizontalSpace(c.unicode()); });
        if (!blank)
            return stored;
    }
    // A regular desktop stops here without a name, even when it has a windowManagerName: that
    // label does not influence the icon or the colour.
    if (desktop.space.kind == SpaceKind::fullscreen && desktop.space.fullscreenOwner)
        return desktop.space.fullscreenOwner->name;
    return std::nullopt;
}

QString symbolName(const Desktop &desktop)
{
    // The chosen icon is returned as stored, without a check against the symbols known here.
    if (desktop.record && desktop.record->icon)
        return *desktop.record->icon;
    return symbolFor(appearanceName(desktop), desktop.space.kind == SpaceKind::fullscreen);
}

std::optional<RgbColor> color(const Desktop &desktop)
{
    if (desktop.record && desktop.record->color)
        return RgbColor::fromHex(*desktop.record->color);
    const std::optional<QString> name = appearanceName(desktop);
    if (!name)
        return std::nullopt;
    const std::optional<QString> derived = colorFor(*name);
    // Reached when appearanceName returned a name of newlines: it is not blank there, but colorFor
    // trims it to nothing.
    if (!derived)
        return std::nullopt;
    return RgbColor::fromHex(*derived);
}

} // namespace vorlune::DesktopAppearance
