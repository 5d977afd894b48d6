#pragma once

#include "Vorlune/overlays/DesktopStripView.h"

#include <QRect>
#include <QWidget>
#include <functional>

namespace vorlune::app {

// A borderless top-level window holding one desktop strip, hung from the top
// edge of a screen and centred on it. It stays above other windows, on every
// desktop, off taskbars and pagers, and never takes the keyboard focus.
class StripPanel : public QWidget {
    Q_OBJECT
public:
    // `prepare` gets the native window before each time it is mapped.
    StripPanel(const QString &title, const DesktopStripStyle &style, std::function<void(quint32 window)> prepare,
               QWidget *parent = nullptr);

    DesktopStripView *view() const { return m_view; }
    // Sizes the panel to its strip, at most the screen's width less 40, `gap`
    // below the top of `screen`, and shows it.
    void present(const QRect &screen, int gap);

    static constexpr int screenMargin = 40;

private:
    DesktopStripView *m_view;
    std::function<void(quint32)> m_prepare;
};

} // namespace vorlune::app
