#pragma once

#include "core/common/KeyGrabber.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QSet>
#include <memory>
#include <optional>

class QSocketNotifier;
typedef struct _XDisplay Display;

namespace vorlune::x11 {

// Global shortcuts through XGrabKey on the root window, on a connection of its
// own. Each combination is grabbed with every Num Lock and Caps Lock variant so it
// works whatever the lock keys are, and also on every window at the top of the
// tree: a window manager that takes a modifier key alone (icewm's menu key, Super)
// hands the next key on past every grab on the root, and only a grab below the
// root still sees it then (while the pointer is over a window: over the bare
// desktop, the server looks no further). Such a key then goes to the focused
// window, and is heard there when that is one of the window manager's own (icewm
// keeps the focus on one while no application has it) or one of Vorlune's. The
// server hands each key to one place only, so a combination fires once, and never
// while a program (Vorlune's shortcut recorder too) holds the whole keyboard.
class X11KeyGrabber : public KeyGrabber, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11KeyGrabber(QObject *parent = nullptr);
    ~X11KeyGrabber() override;

    bool isOpen() const { return m_display != nullptr; }
    std::expected<void, QString> grab(KeyCombination combination) override;
    void release(KeyCombination combination) override;
    // Keys that reach the application's own windows.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        quint32 keycode = 0;
        quint32 xModifiers = 0;
    };

    std::optional<Grab> toX(KeyCombination combination) const;
    QList<quint32> variants(const Grab &grab) const;
    // Grabs, or lets go of, the combinations on the windows; a window that has
    // gone meanwhile, or a combination another program holds there, is left out.
    void grabOn(const QList<quint32> &windows, const QList<Grab> &grabs);
    void releaseOn(const QList<quint32> &windows, const QList<Grab> &grabs);
    void followTopLevels();
    // Learns which program is the window manager, from the window it names on the
    // root; its windows at the top of the tree are then listened to for keys.
    void followWindowManager();
    bool ownedByWindowManager(quint32 window) const;
    void listenOn(const QList<quint32> &windows);
    void readEvents();
    // The combination that a key press with that modifier state makes, if grabbed.
    std::optional<KeyCombination> grabbed(quint32 keycode, quint32 state) const;
    // Whether some program, this one included, holds the whole keyboard. Asked
    // with a window that is never shown, so the answer grabs nothing.
    bool keyboardHeld();

    Display *m_display = nullptr;
    quint32 m_numLockMask = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<KeyCombination, Grab> m_grabs;
    QSet<quint32> m_topLevels; // the root's children, as last seen
    QSet<quint32> m_downKeycodes; // to ignore auto-repeat
    quint32 m_resourceMask = 0; // the part of a window's id that a program numbers itself
    std::optional<quint32> m_windowManager; // the rest, for the window manager's windows
    unsigned long m_windowManagerCheck = 0; // the root's property that names its window
    int m_inputOpcode = -1; // XInput 2, for key releases wherever they go
    quint32 m_unshownWindow = 0;
};

} // namespace vorlune::x11
