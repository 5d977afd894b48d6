// Does what a program the user copies text from does: holds the text of the file it is
// given on the X clipboard, for the journeys to paste, until it is ended.
// Usage: vorlune_clipboard_owner FILE

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("Usage: vorlune_clipboard_owner FILE\n", stderr);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vorlune_clipboard_owner: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
    return app.exec();
}
