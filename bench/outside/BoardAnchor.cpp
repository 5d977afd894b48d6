// The least a Qt 6 program does to show a full-screen window on a global key: grab the
// key on the root window, show a dark window that fills the screen, hide it on the
// same key. What the Board's opening is measured against.
//
// With --tray it also shows a tray icon, and SIGTERM ends it through its event loop, as
// a program that saves its work at quit must end: what Vorlune's quit is measured
// against.
#include "AnchorBoard.h"
#include "AnchorTrayIcon.h"

#include <QApplication>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QSystemTrayIcon icon;
    if (argc > 1 && std::strcmp(argv[1], "--tray") == 0)
        showAnchorTrayIcon(icon);
    anchor::endOnSigterm(app);

    anchor::Board board;
    if (!board.start())
        return 1;
    return app.exec();
}
