#pragma once

#include <QObject>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class QMimeData;
class QSocketNotifier;
class QTimer;
struct xcb_connection_t;

namespace vorlune::x11 {

// Reads what the owner of an X selection offers for a paste (the clipboard, or the
// primary selection a middle click pastes), on a connection of its own read from the
// event loop: the main thread never waits on another program. The owner is asked once:
// for the targets it offers, then for the one target of the first format wanted that
// it offers; an owner that refuses, goes away or does not answer within `answerBound`
// gives nothing. A transfer in pieces (INCR) goes on as long as each piece comes
// within the bound.
class X11SelectionReader : public QObject {
    Q_OBJECT
public:
    enum class Selection { clipboard, primary };
    enum class Outcome {
        received,
        // No owner, no format wanted among what it offers, a refusal, no answer.
        nothing,
        // More bytes than the read takes: none of it is kept.
        tooLarge,
    };
    // What came; `data` holds it as the one format wanted, and nothing else.
    using Done = std::function<void(Outcome outcome, std::unique_ptr<QMimeData> data)>;

    explicit X11SelectionReader(const QByteArray &displayName = {}, QObject *parent = nullptr);
    ~X11SelectionReader() override;

    bool isConnected() const { return m_connection != nullptr; }

    // Asks the owner of `selection` for the first of `formats` (MIME types, the best
    // first: "text/html", "text/plain", "image/png", "text/uri-list") that it offers,
    // as of the X server's `time` (that of the user's key or click; 0 for now), and
    // taking at most `largest` bytes. Calls `done` once, from the event loop, however
    // the owner answers; reads asked for while one is under way follow it in turn.
    void read(Selection selection, const QStringList &formats, quint32 time, qsizetype largest, Done done);

    static constexpr std::chrono::milliseconds answerBound{2000};

private:
    struct Read;
    enum class Step { idle, targets, data, pieces };

    quint32 selectionAtom(Selection selection) const;
    void start();
    void readEvents();
    void selectionNotified(quint32 property);
    void pieceArrived();
    // Takes the property's whole value, its type and whether it is longer than the read takes.
    bool takeProperty(QByteArray &value, quint32 &type, bool &tooLarge);
    void finish(Outcome outcome, std::unique_ptr<QMimeData> data = {});
    void answered();

    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_bound = nullptr;
    quint32 m_window = 0;
    struct Atoms;
    std::unique_ptr<Atoms> m_atoms;
    std::deque<std::unique_ptr<Read>> m_reads;
    Step m_step = Step::idle;
    // The target asked for, and the type of what came.
    quint32 m_target = 0;
    quint32 m_type = 0;
    QByteArray m_pieces;
};

} // namespace vorlune::x11
