#pragma once

#include "Vorlune/widgets/FrameTicker.h"
#include "Vorlune/widgets/KeyTip.h"
#include "core/catalog/Desktop.h"

#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;

namespace vorlune::app {

class AppSettings;
class BoardModel;

// The bar along the bottom of a Board surface: the chips that add a desktop,
// delete the empty ones and switch display linking, and the keyboard tips.
class BoardBottomBar : public QWidget {
    Q_OBJECT
public:
    BoardBottomBar(AppSettings &settings, BoardModel &model, QWidget *parent = nullptr);

    // The desktops the delete chip offers: the empty regular desktops in scope,
    // each display keeping one (its current one when it can).
    QList<Desktop> emptyDesktops() const;
    void setLinked(bool on);

    QWidget *addChip() const { return m_add; }
    QWidget *deleteChip() const { return m_delete; }
    QWidget *linkChip() const { return m_link; }
    QWidget *tips() const { return m_tips; }
    QString deleteChipText() const;
    // Where the link switch's knob stands: 0 at the leading end (off), 1 at the
    // trailing end (on); it eases across when the mode changes.
    double knobPosition() const;
    // The clock the knob moves by; the system clock until set.
    void setClock(std::shared_ptr<Clock> clock) { m_knobTicker.setClock(std::move(clock)); }
    static constexpr double knobDuration = 0.15;

    // Windows on a desktop, by Space key; none while not counted yet (never offered).
    std::function<std::optional<int>(const QString &spaceKey)> windowCount;

    // In the order shown.
    static QList<KeyTip> keyTips();

    void refresh();

signals:
    void newDesktopRequested();
    void deleteEmptyDesktopsRequested(const QList<Desktop> &desktops);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AppSettings &m_settings;
    BoardModel &m_model;
    QWidget *m_chips;
    QWidget *m_add;
    QWidget *m_delete;
    QWidget *m_link;
    QWidget *m_tips;
    QWidget *m_tipsSpacer;
    // The knob's motion: from `from` at `start` towards `to`; none before the switch first shows.
    struct Knob {
        double from = 0;
        double to = 0;
        double start = 0;
    };
    std::optional<Knob> m_knob;
    FrameTicker m_knobTicker;
    // What each chip was last drawn for, so that a refresh that changes nothing
    // (every keystroke in the search field brings one) repaints nothing.
    std::optional<double> m_addDrawnFor;
    std::optional<QFont> m_addSizedFor;
    std::optional<std::pair<QString, double>> m_deleteDrawnFor;
    std::optional<double> m_linkDrawnFor;
};

} // namespace vorlune::app
