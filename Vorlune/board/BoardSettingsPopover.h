#pragma once

#include "Vorlune/state/BoardAppearance.h"
#include "Vorlune/state/BoardChord.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QSlider;

namespace vorlune::app {

class AppSettings;
class GlobalShortcuts;
class ShortcutRecorder;

// The Board's own settings, opened from the gear of one display's Board: the
// look of the Board on that display (or on all), and the switches of how the
// Board behaves and opens. Every control writes its preference at once; the
// shortcuts of the Board, of jumping back and of listening are recorded with the
// same recorders as in the settings, when the Board has the shortcuts.
class BoardSettingsPopover : public QWidget {
    Q_OBJECT
public:
    BoardSettingsPopover(AppSettings &settings, std::optional<QString> screenUuid, QString screenName,
                         int screenCount, QWidget *parent = nullptr,
                         std::optional<QString> overviewKeyProblem = std::nullopt,
                         std::optional<QString> picturesProblem = std::nullopt, GlobalShortcuts *shortcuts = nullptr);

    // This display's own appearance when it has one (exact UUID), else the global one.
    BoardAppearance appearance() const;
    void setAppearanceField(const std::function<void(BoardAppearance &)> &change);
    void useForEveryDisplay();
    void resetAppearanceToDefault();


    QSlider *tileSizeSlider() const { return m_tileSize; }
    // The recorders of "quickSwitcher", "jumpBack" and "voiceListen", in that order;
    // empty without the shortcuts.
    const QList<ShortcutRecorder *> &shortcutRecorders() const { return m_recorders; }

    std::function<void()> onAllSettings;
    // Shown when closed by a click outside or Escape.
    std::function<void()> onDismissed;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();

    AppSettings &m_settings;
    std::optional<QString> m_screenUuid;
    QString m_screenName;
    int m_screenCount;
    std::optional<QString> m_overviewKeyProblem;
    std::optional<QString> m_picturesProblem; // why window pictures cannot be had
    GlobalShortcuts *m_shortcuts;
    QSlider *m_tileSize = nullptr;
    QList<ShortcutRecorder *> m_recorders;
};

} // namespace vorlune::app
