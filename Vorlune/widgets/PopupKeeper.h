#pragma once

#include <QObject>

namespace vorlune::app {

// Keeps an open menu or popover open when the application loses the focus.
// A desktop change takes the focus from a Vorlune window left on the other
// desktop, and Qt declares the whole application inactive only once no other
// window of its own took the focus for a while (longer on a busy machine).
// Qt then closes every open popup, even one a click opened since: the tray
// menu, a Board tile's menu, a popover. An open popup holds the pointer and the
// keyboard, so no window's focus matters to it; it still closes as it always
// does (a click outside it, Escape, a chosen item).
class PopupKeeper : public QObject {
public:
    explicit PopupKeeper(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The state every other part of Vorlune has been told of: Qt changes its
    // state, closes the popups, and only then tells.
    Qt::ApplicationState m_toldState;
};

} // namespace vorlune::app
