/*
 * Reads X11 window properties and interns atoms over XCB, with sending kept apart from waiting so
 * a caller can have several requests under way at once. A cookie from request or requestAt goes to
 * reply or answer, which copy the value into a Property that owns its bytes; cardinals, cardinal,
 * utf8List and text then decode that copy without touching the connection. Absence is an empty
 * optional throughout, so what reply returns can go straight into a decoder.
 */
#include "platform/x11/Xcb.h"

#include "core/spaces/WindowText.h"

#include <cstdlib>
#include <cstring>

namespace vorlune::x11::xcb {

xcb_get_property_cookie_t request(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                  xcb_atom_t type, quint32 longs)
{
    return requestAt(connection, window, property, type, 0, longs);
}

xcb_get_property_cookie_t requestAt(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                    xcb_atom_t type, quint32 offset, quint32 longs)
{
    // The 0 after the connection is the delete flag: reading leaves the property in place. Offset
    // and length both count 32-bit units whatever the property's format, so offset 2 starts at
    // byte 8.
    return xcb_get_property(connection, 0, window, property, type, offset, longs);
}

std::optional<Property> reply(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    return answer(connection, cookie).property;
}

Answer answer(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t *error = nullptr;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, &error);
    Answer result;
    // Only a bad-window error sets the flag. Any other error, or a lost connection, leaves it
    // false with the property absent.
    result.windowGone = error && error->error_code == XCB_WINDOW;
    std::free(error);
    if (!reply)
        return result;
    // A property that does not exist still gets a successful reply, with type none and format 0,
    // so a non-null reply alone proves nothing.
    if (reply->type != XCB_NONE && (reply->format == 8 || reply->format == 16 || reply->format == 32)) {
        const int length = xcb_get_property_value_length(reply);
        // value_len counts items of the format's width, not bytes: 3 items of format 32 make 3 * 4
        // = 12 bytes.
        const int expected = int(reply->value_len) * (reply->format / 8);
        // A value longer than the limit arrives cut: what arrived is used.
        if (length >= 0 && length >= expected)
            result.property = Property{reply->type, reply->format,
                                       QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), expected),
                                       reply->bytes_after};
    }
    // XCB hands over replies and errors as malloc'ed blocks that the caller frees; the bytes were
    // copied above, so the Property outlives this.
    std::free(reply);
    return result;
}

std::optional<QList<quint32>> cardinals(const std::optional<Property> &property, xcb_atom_t type)
{
    if (!property || property->format != 32 || property->type != type)
        return std::nullopt;
    // Twelve bytes give 3 values; the division drops a remainder shorter than 4 bytes, and the
    // copy below stays within the whole values.
    QList<quint32> values(property->data.size() / 4);
    if (!values.isEmpty())
        std::memcpy(values.data(), property->data.constData(), size_t(values.size()) * 4);
    return values;
}

std::optional<quint32> cardinal(const std::optional<Property> &property, xcb_atom_t type)
{
    const auto values = cardinals(property, type);
    if (!values || values->isEmpty())
        return std::nullopt;
    return values->front();
}

std::optional<QStringList> utf8List(const std::optional<Property> &property, xcb_atom_t type)
{
    if (!property || property->format != 8 || property->type != type)
        return std::nullopt;
    QByteArray data = property->data;
    // The final NUL ends the last entry rather than starting another: "a\0b\0" gives two entries,
    // not three. Empty entries in between are kept, so positions hold.
    if (data.endsWith('\0'))
        data.chop(1);
    // Splitting an empty array would give one empty entry instead of none.
    if (data.isEmpty())
        return QStringList();
    QStringList list;
    const QList<QByteArray> parts = data.split('\0');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The request's limit can only cut through the last entry; the earlier ones are ended by
        // their NUL.
        const bool cut = i == parts.size() - 1 && property->bytesAfter > 0;
        list.append(windowtext::head(windowtext::fromUtf8(parts[i], cut), maximumTextLength));
    }
    return list;
}

std::optional<QString> text(const std::optional<Property> &property, xcb_atom_t type, bool latin1)
{
    if (!property || property->format != 8 || (type != XCB_GET_PROPERTY_TYPE_ANY && property->type != type))
        return std::nullopt;
    if (latin1) {
        QByteArray data = property->data;
        if (const qsizetype nul = data.indexOf('\0'); nul >= 0)
            data.truncate(nul);
        // Latin-1 has one byte per character, so cutting bytes here cuts whole characters.
        return QString::fromLatin1(data.left(maximumTextLength));
    }
    return windowtext::head(windowtext::fromUtf8(property->data, property->bytesAfter > 0), maximumTextLength);
}

QList<xcb_atom_t> internAtoms(xcb_connection_t *connection, const QList<QByteArray> &names)
{
    // All requests go out before the first reply is awaited, so the list costs about one round
    // trip rather than one per name.
    QList<xcb_intern_atom_cookie_t> cookies;
    for (const QByteArray &name : names)
        cookies.append(xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()));
    QList<xcb_atom_t> atoms;
    for (const auto &cookie : cookies) {
        xcb_intern_atom_reply_t *answer = xcb_intern_atom_reply(connection, cookie, nullptr);
        // A failed request still takes its place as XCB_NONE, so atoms[i] belongs to names[i].
        atoms.append(answer ? answer->atom : XCB_NONE);
        std::free(answer);
    }
    return atoms;
}

} // namespace vorlune::x11::xcb
