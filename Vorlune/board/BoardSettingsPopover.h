#pragma once

#include "Vorlune/state/BoardAppearance.h"
#include "Vorlune/state/BoardChord.h"
#include "Vorlune/state/BoardPreferenceRows.h"
#include "Vorlune/widgets/QueuedRefresh.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QSlider;

namespace vorlune::app {

class AppSettings;
class GlobalShortcuts;
class ShortcutRecorder;

// The Board's own settings, opened from the gear of one display's Board: the
// look of the Board on that display (or on all), and the switches of how the
// Board behaves and opens. Every control writes its preference at once and is
// built once: sync() shows the stored values whenever a preference changes, so a
// change keeps the keyboard focus where it is. The shortcuts of the Board, of
// jumping back and of listening are recorded with the same recorders as in the
// settings, when the Board has the shortcuts.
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
    // Shows the stored values, and the rows that depend on them.
    void sync();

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
    struct SizeControl {
        BoardSizeRow row;
        QLabel *value;
        QSlider *slider;
    };

    void build();
    // A check box whose `chosen` hears the user's clicks only, as the last row of the column so far.
    QAbstractButton *addSwitch(const QString &text, std::function<void(bool)> chosen);

    AppSettings &m_settings;
    std::optional<QString> m_screenUuid;
    QString m_screenName;
    int m_screenCount;
    std::optional<QString> m_overviewKeyProblem;
    std::optional<QString> m_picturesProblem; // why window pictures cannot be had
    GlobalShortcuts *m_shortcuts;
    QSlider *m_tileSize = nullptr;
    QList<ShortcutRecorder *> m_recorders;
    QList<SizeControl> m_sizes;
    QWidget *m_resetAppearance = nullptr;
    QAbstractButton *m_appNames = nullptr;
    QAbstractButton *m_windowPreviews = nullptr;
    QLabel *m_picturesNote = nullptr;
    QAbstractButton *m_everyDisplay = nullptr;
    QAbstractButton *m_reorder = nullptr;
    QAbstractButton *m_tips = nullptr;
    QAbstractButton *m_overviewKey = nullptr;
    QLabel *m_overviewKeyNote = nullptr;
    QAbstractButton *m_modifierTap = nullptr;
    QLabel *m_chordLabel = nullptr;
    QComboBox *m_chord = nullptr;
    QueuedRefresh m_refresh;
};

} // namespace vorlune::app
