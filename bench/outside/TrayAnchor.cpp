// The least a Qt 6 program does to put an icon in the tray and stay there: what
// Vorlune's start and idle are measured against.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(3, 3, 16, 16, QColor(80, 140, 220));
    QSystemTrayIcon icon{QIcon(picture)};
    icon.setToolTip(QStringLiteral("Anchor"));
    icon.show();
    return app.exec();
}
