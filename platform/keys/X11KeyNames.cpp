/*
 * Turns Qt key events into X keysyms and keysyms into text for display. Both sides rely on letters
 * being stored in lower case: the event conversion lowers them, and naming raises them again.
 */
#include "platform/keys/X11KeyNames.h"

#include "core/common/KeyNames.h"

#include <QKeyEvent>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vorlune::x11 {

// Stops the build if the header's own numbers ever differ from X11's.
static_assert(keysym::space == XK_space && keysym::digit1 == XK_1 && keysym::w == XK_w);
static_assert(keysym::f1 == XK_F1 && keysym::f35 == XK_F35);

std::optional<quint32> keysymForKeyEvent(const QKeyEvent &event)
{
    // The native keysym comes first because it also covers keys the ranges below leave out, such
    // as Return.
    if (const quint32 native = event.nativeVirtualKey(); native != 0) {
        // Shift gives the upper-case keysym of a letter; the key is the same one.
        if (native >= XK_A && native <= XK_Z)
            return native - XK_A + XK_a;
        return native;
    }
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(XK_a + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return quint32(XK_0 + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return quint32(XK_F1 + (key - Qt::Key_F1));
    if (key == Qt::Key_Space)
        return quint32(XK_space);
    return std::nullopt;
}

bool isFunctionKey(quint32 keysym)
{
    return keysym >= XK_F1 && keysym <= XK_F35;
}

QString keyName(quint32 keysym)
{
    if (keysym == XK_space)
        return KeyNames::space;
    // In this range a keysym equals its ASCII code, so 0x77 is read as "w" and shown as "W".
    if (keysym > XK_space && keysym <= XK_asciitilde)
        return QString(QChar(char16_t(keysym))).toUpper();
    if (const char *name = XKeysymToString(KeySym(keysym)))
        return QString::fromLatin1(name);
    return QStringLiteral("0x%1").arg(keysym, 0, 16);
}

} // namespace vorlune::x11
