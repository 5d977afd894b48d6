// The least a Qt 6 program does to show a rich-text note: read an HTML file, put it in a
// QTextEdit with setHtml before the window shows, and on SIGTERM end through the event
// loop and write toHtml() back (through a QSaveFile, on the disk before it replaces the
// old file) when the text was edited. It also shows a dark full-screen window on Alt+1,
// hidden on the same key, as the Board answers its shortcut. What Vorlune's note is
// measured against (bench/note-sizes).
//
// Usage: anchor-note FILE X Y WIDTH HEIGHT   (the window's place and size; the font and
// margin are the note panel's)
#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>

// Last: Xlib's macros would clash with Qt's names.
#include "AnchorBoard.h"

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: anchor-note FILE X Y WIDTH HEIGHT\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    anchor::endOnSigterm(app);

    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QTextEdit note;
    note.setWindowTitle(QStringLiteral("Anchor Note"));
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    note.setFont(font);
    note.document()->setDocumentMargin(8);
    note.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    note.setHtml(QString::fromUtf8(file.readAll()));
    file.close();
    note.document()->setModified(false);
    note.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    note.show();

    anchor::Board board;
    if (!board.start())
        return 1;

    const int code = app.exec();
    if (note.document()->isModified()) {
        QSaveFile saved(path);
        if (!saved.open(QIODevice::WriteOnly) || saved.write(note.toHtml().toUtf8()) < 0 || !saved.commit())
            return 1;
    }
    return code;
}
