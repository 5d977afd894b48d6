// A note's HTML, stored or pasted: read into the note panel's document and
// written back, with no file outside the note's folder ever opened (an image
// naming /dev/zero or a pipe would hang or exhaust the run).
#include "Vorlune/notes/NoteDocument.h"
#include "Vorlune/notes/NoteTextDocument.h"

#include <QGuiApplication>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    vorlune::app::NoteTextDocument document;
    document.setNoteFolder(folder.path());
    vorlune::app::NoteDocument::setHtml(document,
                                        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)vorlune::app::NoteDocument::html(document);
    return 0;
}
