#pragma once

#include <QByteArray>
#include <QString>

// Text another program's window holds (its title, its class), which may be of
// any length: only a head of it is read, and the text is cut where a character
// ends, never through one.
namespace vorlune::windowtext {

// Bytes read of a window's title or class: far more than any place shows of it.
inline constexpr quint32 readBytes = 1024;

// The text of UTF-8 `bytes`, up to a NUL. When the bytes are `cut` (the read
// stopped at its limit), a character the cut went through is left out rather
// than shown as a replacement character.
QString fromUtf8(const QByteArray &bytes, bool cut);

// At most `length` UTF-16 units of the text, never half a character.
QString head(const QString &text, qsizetype length);

} // namespace vorlune::windowtext
