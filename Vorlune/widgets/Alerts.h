#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QMessageBox;
class QPushButton;
class QScreen;

namespace vorlune::app {

// A warning as the user reads it: a sentence, the detail under it and the window's
// title. Every text shows as typed: a name or an error from outside never becomes
// markup or a mnemonic.
struct Alert {
    QString message;
    QString informativeText;
    QString title = QStringLiteral("Vorlune");

    bool operator==(const Alert &) const = default;
};

// Shows the program's warnings and questions. Without a parent window an alert stays
// above other windows and, given a screen, stands centred across it a little above
// the middle. The live side builds message boxes; tests hand a fake that records
// each alert and answers.
class Alerts {
public:
    virtual ~Alerts() = default;

    // Waits until the user dismisses the warning.
    virtual void warn(const Alert &alert, QScreen *screen = nullptr) = 0;
    // Waits for the answer: true when the user chose `confirmLabel`, the default,
    // over "Cancel".
    virtual bool confirm(const Alert &alert, const QString &confirmLabel, QScreen *screen = nullptr) = 0;
    // Returns at once; `closed` runs once the warning is gone. With `parent` it holds
    // up that window only and goes with it. Without, it holds up no window: it stands
    // above the window of Vorlune that has the keyboard (the full-screen Board
    // included) and above other windows, takes the keyboard, closes with Return or
    // Escape and then gives the keyboard back. The result closes it early; it is
    // empty where nothing is on screen.
    virtual QPointer<QWidget> post(const Alert &alert, QWidget *parent, QScreen *screen = nullptr,
                                   std::function<void()> closed = {}) = 0;
};

// Alerts as message boxes on the screen. It keeps nothing: one can be made where it is needed.
class LiveAlerts final : public Alerts {
public:
    void warn(const Alert &alert, QScreen *screen = nullptr) override;
    bool confirm(const Alert &alert, const QString &confirmLabel, QScreen *screen = nullptr) override;
    QPointer<QWidget> post(const Alert &alert, QWidget *parent, QScreen *screen = nullptr,
                           std::function<void()> closed = {}) override;

    // Every text of the box shows as typed, never as markup.
    static void keepTextPlain(QMessageBox &box);
    // Centred across the screen's visible area, a little above its middle; no screen: left alone.
    static void placeOnScreen(QWidget &window, QScreen *screen);
    // The box confirm() asks with, for a caller that dresses it first; `confirm` gets its button.
    static std::unique_ptr<QMessageBox> confirmBox(const Alert &alert, const QString &confirmLabel,
                                                   QPushButton **confirm = nullptr);
    // Shows `box` on the screen and waits: true when `confirm` was chosen.
    static bool ask(QMessageBox &box, QPushButton *confirm, QScreen *screen);
};

} // namespace vorlune::app
