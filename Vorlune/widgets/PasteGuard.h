#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QMimeData;
class QWidget;

namespace vorlune::app {

class Alerts;

// Every text field of the program (one line or several) takes a paste, by its key
// (Ctrl+V, Shift+Insert), a middle click or its menu's Paste, only of what the owner of
// the clipboard, or of the selection a middle click pastes, sends when asked once, and
// a paste of nothing does nothing. Qt's own paste asks the owner again for each way it
// looks at what is offered, waiting up to five seconds each time, and the Qt of Debian
// 12 crashes when an editor of several lines is given a paste that offers nothing. The
// owner's answer comes from the event loop: keys and clicks the user gives the field
// meanwhile are held and go in after the paste, in the order given.
class PasteGuard : public QObject {
public:
    enum class Selection { clipboard, primary };
    static constexpr qsizetype largestMegabytes = 64;
    enum class Outcome {
        received,
        nothing,
        // More than a paste takes: refused, and the user told.
        tooLarge,
    };
    struct Request {
        Selection selection;
        // MIME types the field takes, the best first.
        QStringList formats;
        // The X server's time of the user's key or click; 0 for now.
        quint32 time = 0;
        // The most bytes a paste takes: as many as a note's text may hold.
        qsizetype largest = largestMegabytes * 1024 * 1024;
    };
    using Done = std::function<void(Outcome outcome, std::unique_ptr<QMimeData> data)>;
    // Asks the owner of the selection for what the field takes; calls `done` once, later.
    using Reader = std::function<void(const Request &request, Done done)>;

    // Watches every text field of the application. Without a reader, and for what the
    // program itself holds on the clipboard, a paste takes the application's clipboard
    // as it stands.
    PasteGuard(Reader reader, std::shared_ptr<Alerts> alerts, QObject *parent = nullptr);
    ~PasteGuard() override;

    // Pastes into `field` (a line edit, or a text editor of several lines) as its paste
    // key does.
    void paste(QWidget &field, Selection selection, quint32 time = 0);
    bool isPasting() const { return !m_pasting.isNull(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void land(Outcome outcome, std::unique_ptr<QMimeData> data);
    void hold(QObject *receiver, const QEvent &event);
    // Hands the held keys and clicks to their fields, up to one that pastes again.
    void release();
    void showMenu(QWidget &field, QPoint at);

    Reader m_reader;
    std::shared_ptr<Alerts> m_alerts;
    QPointer<QWidget> m_pasting;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

} // namespace vorlune::app
