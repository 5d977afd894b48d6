/*
 * Answers each question with a fresh look: a short-lived display connection for extensions, the
 * file system for capture devices and the speech model. Only the audio watch, asked when no device
 * file matches, lives on between calls. A display that cannot be opened counts as lacking the
 * capability.
 */
#include "platform/x11/X11CapabilityProbe.h"

#include "core/voice/AudioInputWatch.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

namespace vorlune::x11 {

X11CapabilityProbe::X11CapabilityProbe(QByteArray displayName, QString soundDeviceFolder, QString speechModelFolder,
                                       std::shared_ptr<Clock> clock, std::function<bool()> alsaCheck)
    : m_displayName(std::move(displayName))
    , m_soundDeviceFolder(std::move(soundDeviceFolder))
    , m_speechModelFolder(std::move(speechModelFolder))
    , m_audioInput(std::make_unique<AudioInputWatch>(std::move(clock), std::move(alsaCheck)))
{
}

X11CapabilityProbe::~X11CapabilityProbe() = default;

bool X11CapabilityProbe::hasExtensions(std::initializer_list<const char *> names)
{
    xcb_connection_t *connection = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), nullptr);
    // xcb_connect returns a connection object even on failure, so the error is asked for
    // separately and the object is still released below.
    bool all = !xcb_connection_has_error(connection);
    QList<xcb_query_extension_cookie_t> cookies;
    if (all) {
        for (const char *name : names)
            cookies.append(xcb_query_extension(connection, quint16(std::strlen(name)), name));
    }
    // The queries are all sent before the first reply is awaited, so several names cost about one
    // round trip. The loop goes on after a missing extension so that every reply is fetched and
    // freed.
    for (const auto &cookie : cookies) {
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookie, nullptr);
        all = all && reply && reply->present;
        std::free(reply);
    }
    xcb_disconnect(connection);
    return all;
}

bool X11CapabilityProbe::hasInputControl()
{
    Display *display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    bool granted = XTestQueryExtension(display, &event, &error, &major, &minor);
    int opcode = 0;
    if (granted)
        granted = XQueryExtension(display, "XInputExtension", &opcode, &event, &error);
    if (granted) {
        // The call takes the version wanted and overwrites it with the one the server supports,
        // hence the second look at the major number.
        int xiMajor = 2, xiMinor = 0;
        granted = XIQueryVersion(display, &xiMajor, &xiMinor) == Success && xiMajor >= 2;
    }
    XCloseDisplay(display);
    return granted;
}

bool X11CapabilityProbe::hasWindowCapture()
{
    return hasExtensions({"Composite"});
}

std::optional<bool> X11CapabilityProbe::hasAudioInput()
{
    // ALSA names a sound card's capture devices pcmC<card>D<device>c. A sound server,
    // a Bluetooth headset or the user's ALSA configuration gives others without one.
    const QDir folder(m_soundDeviceFolder);
    // Device nodes are not regular files, so QDir lists them only with the System filter. pcmC0D0c
    // matches; the playback device pcmC0D0p does not.
    if (!folder.entryList({QStringLiteral("pcmC*D*c")}, QDir::System | QDir::Files).isEmpty())
        return true;
    return m_audioInput->present();
}

bool X11CapabilityProbe::hasSpeechModel()
{
    return QFileInfo(m_speechModelFolder).isDir();
}

} // namespace vorlune::x11
