#pragma once

#include "core/common/KeyGrabber.h"

#include <QHash>
#include <QSet>
#include <memory>

class QSocketNotifier;
typedef struct _XDisplay Display;

namespace vorlune::x11 {

// Global shortcuts through XGrabKey on the root window, on a connection of its
// own. Each combination is grabbed with every Num Lock and Caps Lock variant so it
// works whatever the lock keys are, and also on every window at the top of the
// tree: a window manager that takes a modifier key alone (icewm's menu key, Super)
// hands the next key on past every grab on the root, and only a grab below the
// root still sees it then (while the pointer is over a window: over the bare
// desktop, the server looks no further).
class X11KeyGrabber : public KeyGrabber {
    Q_OBJECT
public:
    explicit X11KeyGrabber(QObject *parent = nullptr);
    ~X11KeyGrabber() override;

    bool isOpen() const { return m_display != nullptr; }
    std::expected<void, QString> grab(KeyCombination combination) override;
    void release(KeyCombination combination) override;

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
    void readEvents();

    Display *m_display = nullptr;
    quint32 m_numLockMask = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<KeyCombination, Grab> m_grabs;
    QSet<quint32> m_topLevels; // the root's children, as last seen
    QSet<quint32> m_downKeycodes; // to ignore auto-repeat
};

} // namespace vorlune::x11
