#pragma once

#include <QByteArray>
#include <QRect>
#include <optional>

typedef struct _XDisplay Display;

namespace vorlune::test {

// A small X client window of the test, filled with one colour, with the
// properties real applications set (class, title, pid). Destroyed with the object.
class TestWindow {
public:
    struct Options {
        QRect geometry{40, 40, 300, 200};
        QByteArray wmClass{"vorlune-test\0VorluneTest", 24};
        QByteArray title{"Test window"};
        std::optional<quint32> pid;         // absent: the test's own
        std::optional<quint32> desktop;     // set before mapping
        unsigned long colour = 0xCC3322;
        // Without a frame from the window manager and off the taskbar: what shows the
        // title elsewhere (the frame, the tray host's taskbar) is left out.
        bool titleShownElsewhere = true;
    };

    TestWindow(Display *display, Options options);
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    quint32 id() const { return quint32(m_window); }
    QString hexId() const;
    // Waits up to ten seconds for the window manager to manage, show and list it.
    bool waitUntilManaged() const;
    // Writes raw property bytes, as a misbehaving program would.
    void setRawProperty(const char *name, const char *type, int format, const QByteArray &data);

private:
    Display *m_display;
    unsigned long m_window = 0;
};

// Where a window stands on the screen, in root coordinates; empty once it is gone.
QRect rootFrame(Display *display, unsigned long window);

} // namespace vorlune::test
