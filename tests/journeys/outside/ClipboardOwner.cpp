// Does what a program the user copies from does: holds the text of the file it is given
// on the X clipboard (or, with --primary, the selection a middle click pastes), for the
// journeys to paste, until it is ended. With --offer it is an owner that offers
// something else, or answers otherwise than owners should:
//   nothing    offers no format at all
//   image      offers only a picture (image/png)
//   files      offers only a list of files (text/uri-list)
//   unsent     offers text (UTF8_STRING) and never sends it
//   silent     never answers
//   refusing   refuses every request, the offered formats (TARGETS) included
//   vanishing  offers text, and goes away when asked for it
// Holding text, it writes "owned" on standard output once the clipboard is its own; an
// owner of another kind writes each request it gets there: the name of the target asked for.
// With --print it owns nothing: it writes the text the clipboard holds and ends, as the
// program a user pastes into reads it.
// Usage: vorlune_clipboard_owner [--primary] FILE
//        vorlune_clipboard_owner [--primary] --offer KIND
//        vorlune_clipboard_owner [--primary] --print

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, qstrlen(name), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return found;
}

QByteArray atomName(xcb_connection_t *connection, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    const QByteArray name = reply ? QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply))
                                  : QByteArray();
    std::free(reply);
    return name;
}

QByteArray picture()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Owns the selection on a connection of its own and answers as `kind` says, until
// another program takes the selection or the process is ended.
int offer(const QByteArray &kind, bool primary)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("vorlune_clipboard_owner: no X display\n", stderr);
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : atom(connection, "CLIPBOARD");
    const xcb_atom_t targets = atom(connection, "TARGETS");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t png = atom(connection, "image/png");
    const xcb_atom_t uris = atom(connection, "text/uri-list");
    QList<xcb_atom_t> offered{targets};
    QByteArray data;
    xcb_atom_t sent = XCB_NONE;
    if (kind == "image") {
        offered.append(png);
        sent = png;
        data = picture();
    } else if (kind == "files") {
        offered.append(uris);
        sent = uris;
        data = "file:///home/user/Notes/plan.txt\r\nfile:///home/user/Notes/list.txt\r\n";
    } else if (kind == "unsent" || kind == "vanishing") {
        offered.append(utf8);
    } else if (kind != "nothing" && kind != "silent" && kind != "refusing") {
        std::fprintf(stderr, "vorlune_clipboard_owner: no kind %s\n", kind.constData());
        return 2;
    }
    xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            break;
        }
        if (type != XCB_SELECTION_REQUEST) {
            std::free(event);
            continue;
        }
        const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
        std::printf("%s\n", atomName(connection, request->target).constData());
        std::fflush(stdout);
        const bool askedForTargets = request->target == targets;
        if (kind == "silent" || (kind == "unsent" && !askedForTargets)) {
            std::free(event);
            continue;
        }
        if (kind == "vanishing" && !askedForTargets)
            std::exit(0);
        xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
        if (kind == "refusing") {
            property = XCB_NONE;
        } else if (askedForTargets) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                quint32(offered.size()), offered.constData());
        } else if (request->target == sent) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, sent, 8,
                                quint32(data.size()), data.constData());
        } else {
            property = XCB_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = property;
        xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&notify));
        xcb_flush(connection);
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool primary = arguments.removeAll(QStringLiteral("--primary")) > 0;
    const QClipboard::Mode mode = primary ? QClipboard::Selection : QClipboard::Clipboard;
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--offer"))
        return offer(arguments[1].toLatin1(), primary);
    if (arguments == QStringList{QStringLiteral("--print")}) {
        std::fputs(QGuiApplication::clipboard()->text(mode).toUtf8().constData(), stdout);
        return 0;
    }
    if (arguments.size() != 1) {
        std::fputs("Usage: vorlune_clipboard_owner [--primary] FILE\n"
                   "       vorlune_clipboard_owner [--primary] --offer KIND\n"
                   "       vorlune_clipboard_owner [--primary] --print\n",
                   stderr);
        return 2;
    }
    QFile file(arguments[0]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vorlune_clipboard_owner: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()), mode);
    std::puts("owned");
    std::fflush(stdout);
    return app.exec();
}
