#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vorlune::test {

// A program of the X distribution (xlogo, xterm) on the test desktop, started by
// the journey and ended with it, whatever it set on its windows.
class OutsideProgram {
public:
    OutsideProgram(const QString &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        m_process.waitForStarted(10'000);
    }
    ~OutsideProgram()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5'000)) {
            m_process.kill();
            m_process.waitForFinished(5'000);
        }
    }
    OutsideProgram(const OutsideProgram &) = delete;
    OutsideProgram &operator=(const OutsideProgram &) = delete;

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // What it wrote on its standard output so far, a line each.
    QStringList outputLines()
    {
        // Read from its pipe now: the journey's thread may not have run its event loop.
        m_process.waitForReadyRead(0);
        m_output += m_process.readAllStandardOutput();
        return QString::fromUtf8(m_output).split(u'\n', Qt::SkipEmptyParts);
    }

    // The windows the window manager lists whose WM_CLASS instance is `instance`.
    static QList<quint32> listedWindows(Display *display, const QByteArray &instance)
    {
        QList<quint32> found;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
        if (XGetWindowProperty(display, DefaultRootWindow(display), clientList, 0, 4096, False, XA_WINDOW, &type,
                               &format, &count, &after, &data)
                != Success
            || !data)
            return found;
        const auto *windows = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            XClassHint hint{nullptr, nullptr};
            if (XGetClassHint(display, windows[i], &hint)) {
                if (hint.res_name && instance == hint.res_name)
                    found.append(quint32(windows[i]));
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        XFree(data);
        return found;
    }

    // Whether the window names its process (_NET_WM_PID).
    static bool namesItsProcess(Display *display, quint32 window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const Atom pid = XInternAtom(display, "_NET_WM_PID", False);
        const bool read = XGetWindowProperty(display, window, pid, 0, 1, False, AnyPropertyType, &type, &format,
                                             &count, &after, &data)
                              == Success
                          && data && count > 0;
        if (data)
            XFree(data);
        return read;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace vorlune::test
