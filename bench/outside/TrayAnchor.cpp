// The least a Qt 6 program does to put an icon in the tray and stay there: what
// Vorlune's start and idle are measured against.
#include "AnchorTrayIcon.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QSystemTrayIcon icon;
    showAnchorTrayIcon(icon);
    return app.exec();
}
