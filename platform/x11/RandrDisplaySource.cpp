#include "platform/x11/RandrDisplaySource.h"

#include "platform/x11/XlibErrors.h"

#include <QUuid>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace vorlune::x11 {

namespace {

const QUuid monitorNamespace = QUuid::fromString(QStringLiteral("{6f1e8c52-3b9a-4d1e-9a57-1c0d2b7e4f10}"));

} // namespace

RandrDisplaySource::RandrDisplaySource(const QByteArray &displayName)
    : m_display(XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData()))
{
    if (m_display)
        ignoreErrorsOn(m_display);
}

RandrDisplaySource::~RandrDisplaySource()
{
    if (m_display) {
        stopIgnoringErrorsOn(m_display);
        XCloseDisplay(m_display);
    }
}

QString RandrDisplaySource::uuidFor(const QByteArray &edid, const QByteArray &outputName)
{
    const QByteArray seed = edid.size() >= 128 ? QByteArray("edid:") + edid.left(128) : QByteArray("output:") + outputName;
    return QUuid::createUuidV5(monitorNamespace, seed).toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> RandrDisplaySource::monitorName(const QByteArray &edid)
{
    if (edid.size() < 128)
        return std::nullopt;
    // Four 18-byte descriptors from byte 54; tag 0xFC holds the monitor name.
    for (int offset = 54; offset + 18 <= 126; offset += 18) {
        const auto *d = reinterpret_cast<const unsigned char *>(edid.constData() + offset);
        if (d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 0xFC) {
            QByteArray name(reinterpret_cast<const char *>(d + 5), 13);
            const qsizetype end = name.indexOf('\n');
            if (end >= 0)
                name.truncate(end);
            const QString text = QString::fromLatin1(name).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return std::nullopt;
}

QList<RandrDisplaySource::Output> RandrDisplaySource::outputs()
{
    QList<Output> result;
    if (!m_display)
        return result;
    std::lock_guard guard(m_lock);
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(m_display, &eventBase, &errorBase))
        return result;
    const Window root = DefaultRootWindow(m_display);
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(m_display, root);
    if (!resources)
        return result;
    const RROutput primary = XRRGetOutputPrimary(m_display, root);
    const Atom edidAtom = XInternAtom(m_display, RR_PROPERTY_RANDR_EDID, False);
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo *info = XRRGetOutputInfo(m_display, resources, resources->outputs[i]);
        if (!info)
            continue;
        if (info->connection == RR_Connected && info->crtc != 0) {
            XRRCrtcInfo *crtc = XRRGetCrtcInfo(m_display, resources, info->crtc);
            if (crtc) {
                QByteArray edid;
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char *data = nullptr;
                if (XRRGetOutputProperty(m_display, resources->outputs[i], edidAtom, 0, 256, False, False,
                                         AnyPropertyType, &type, &format, &count, &after, &data)
                        == Success
                    && type == XA_INTEGER && format == 8 && data)
                    edid = QByteArray(reinterpret_cast<const char *>(data), int(count));
                if (data)
                    XFree(data);
                const QByteArray outputName(info->name, info->nameLen);
                Output output{quint32(resources->outputs[i]), uuidFor(edid, outputName),
                              monitorName(edid).value_or(QString::fromLocal8Bit(outputName)),
                              QRect(crtc->x, crtc->y, int(crtc->width), int(crtc->height)),
                              isBuiltInConnector(QString::fromLatin1(outputName))};
                if (resources->outputs[i] == primary)
                    result.prepend(output);
                else
                    result.append(output);
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return result;
}

QList<ScreenInfo> RandrDisplaySource::screens()
{
    QList<ScreenInfo> result;
    for (const Output &output : outputs())
        result.append({output.id, output.name, output.frame, output.builtIn});
    return result;
}

std::optional<ScreenInfo> RandrDisplaySource::mainScreen()
{
    const QList<ScreenInfo> all = screens();
    if (all.isEmpty())
        return std::nullopt;
    return all.front();
}

std::optional<QString> RandrDisplaySource::uuidForDisplayNumber(quint32 number)
{
    for (const Output &output : outputs()) {
        if (output.id == number)
            return output.uuid;
    }
    return std::nullopt;
}

quint32 RandrDisplaySource::displayNumberForUuid(const QString &uuid)
{
    for (const Output &output : outputs()) {
        if (output.uuid.compare(uuid, Qt::CaseInsensitive) == 0)
            return output.id;
    }
    return 0;
}

std::optional<QRect> RandrDisplaySource::displayBounds(quint32 number)
{
    for (const Output &output : outputs()) {
        if (output.id == number)
            return output.frame;
    }
    return std::nullopt;
}

std::optional<QPoint> RandrDisplaySource::pointerLocation()
{
    if (!m_display)
        return std::nullopt;
    std::lock_guard guard(m_lock);
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &rootReturn, &child, &rootX, &rootY, &winX, &winY,
                       &mask))
        return std::nullopt;
    return QPoint(rootX, rootY);
}

std::optional<quint32> RandrDisplaySource::displayAtPoint(QPoint point)
{
    for (const Output &output : outputs()) {
        if (output.frame.contains(point))
            return output.id;
    }
    return std::nullopt;
}

} // namespace vorlune::x11
