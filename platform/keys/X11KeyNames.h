#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class QKeyEvent;

namespace vorlune::x11 {

// A stored key combination names its key by X keysym. These are the keysyms the
// program names itself and the conversions to and from them, so that no layer
// above the platform includes an X11 header.
namespace keysym {
enum : quint32 { space = 0x0020, digit1 = 0x0031, w = 0x0077, f1 = 0xffbe, f35 = 0xffe0 };
} // namespace keysym

// The keysym of the key pressed, letters in lower case; none for a key the
// platform gives no keysym and Qt names no letter, digit, function key or space.
std::optional<quint32> keysymForKeyEvent(const QKeyEvent &event);
// F1 to F35: keys that typing never sends, so they may stand alone as shortcuts.
bool isFunctionKey(quint32 keysym);
// "Space", an upper-case letter or digit, or X's name for the key ("F5", "Return");
// the code in hexadecimal when X has no name for it.
QString keyName(quint32 keysym);

} // namespace vorlune::x11
