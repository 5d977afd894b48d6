#pragma once

#include "core/catalog/Desktop.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class GlobalShortcuts;
class IconPicker;
class BoardModel;
class ShortcutRecorder;

// Edits one desktop from its Board tile: icon, colour, aliases, dimming, removing
// its name, and a way to rename it in place. Every change goes straight to the
// catalog; there is nothing to confirm. Open while the model's editing key
// names the desktop; closing it clears that key. Its shortcut is recorded with
// the same recorder as in the settings, when the Board has the shortcuts.
class TileEditPopover : public QWidget {
    Q_OBJECT
public:
    TileEditPopover(DesktopCatalog &catalog, BoardModel &model, const Desktop &desktop,
                    GlobalShortcuts *shortcuts = nullptr, QWidget *parent = nullptr);

    // The desktop as the catalog holds it now.
    Desktop desktop() const;
    std::optional<QString> aliasError() const { return m_aliasError; }

    void pickColor(const QString &hex);
    void pickIcon(const std::optional<QString> &symbol);
    IconPicker *iconPicker() const { return m_icons; }
    // A colour typed as "#RRGGBB"; false (and a note under the aliases) when it is none.
    bool pickAnyColor(const QString &text);
    void useAutomaticColor();
    void loadAliases();
    void commitAliases(const QString &text);
    void setDimmed(bool dimmed);
    void removeName();
    void startRename();

    QLineEdit *aliasesField() const { return m_aliases; }
    QLineEdit *anyColourField() const { return m_anyColour; }
    // None without the shortcuts.
    ShortcutRecorder *shortcutRecorder() const { return m_recorder; }

    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void nameIfUnnamed();

    DesktopCatalog &m_catalog;
    BoardModel &m_model;
    Desktop m_desktop;
    QLabel *m_title;
    QWidget *m_swatches;
    IconPicker *m_icons;
    QLineEdit *m_aliases;
    QLineEdit *m_anyColour;
    QLabel *m_error;
    ShortcutRecorder *m_recorder = nullptr;
    QWidget *m_named;
    QCheckBox *m_dim;
    QLabel *m_unnamed;
    std::optional<QString> m_aliasError;
};

} // namespace vorlune::app
