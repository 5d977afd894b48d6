#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <xcb/xcb.h>

#include <optional>

namespace vorlune::x11::xcb {

// Property values come from other programs: every read is bounded, and a value
// of the wrong type or format reads as absent.
inline constexpr quint32 maximumPropertyLongs = 64 * 1024; // 256 KiB
inline constexpr int maximumTextLength = 4096;

struct Property {
    xcb_atom_t type = XCB_NONE;
    quint8 format = 0;
    QByteArray data;
    quint32 bytesAfter = 0; // left unread past the limit of the request

    bool operator==(const Property &) const = default;
};

xcb_get_property_cookie_t request(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                  xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY,
                                  quint32 longs = maximumPropertyLongs);
// The same from the `offset`-th 32-bit value of the property on.
xcb_get_property_cookie_t requestAt(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                    xcb_atom_t type, quint32 offset, quint32 longs);
// Absent when the property does not exist or the request failed.
std::optional<Property> reply(xcb_connection_t *connection, xcb_get_property_cookie_t cookie);
// The same, telling apart a window that no longer exists.
struct Answer {
    std::optional<Property> property;
    bool windowGone = false;
};
Answer answer(xcb_connection_t *connection, xcb_get_property_cookie_t cookie);

// 32-bit values; absent unless the format is 32 and the type matches.
std::optional<QList<quint32>> cardinals(const std::optional<Property> &property, xcb_atom_t type);
std::optional<quint32> cardinal(const std::optional<Property> &property, xcb_atom_t type);
// NUL-separated text; a last entry without its NUL still counts.
std::optional<QStringList> utf8List(const std::optional<Property> &property, xcb_atom_t type);
// Text up to a NUL, cut to maximumTextLength characters; a character the
// request's limit went through is left out.
std::optional<QString> text(const std::optional<Property> &property, xcb_atom_t type, bool latin1 = false);

QList<xcb_atom_t> internAtoms(xcb_connection_t *connection, const QList<QByteArray> &names);

} // namespace vorlune::x11::xcb
