#pragma once

#include "core/catalog/Desktop.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class GlobalShortcuts;
class IconPicker;
class ShortcutRecorder;

// One present desktop in the Desktops pane with everything stored for it: its
// icon (through the icon picker) and colour, name, aliases, its own shortcut, the
// dim flag and, once anything is stored, a button that removes all of it. Every
// edit goes to the catalog; the fields show the stored record again whenever it
// changes. An unnamed desktop keeps its label through every edit.
class DesktopRow : public QWidget {
    Q_OBJECT
public:
    // Without `shortcuts` the row shows no recorder.
    DesktopRow(Desktop desktop, DesktopCatalog &catalog, GlobalShortcuts *shortcuts,
               std::function<void(const QString &)> onError, QWidget *parent = nullptr);

    const Desktop &desktop() const { return m_desktop; }
    // A record that changed reloads the fields, replacing uncommitted text.
    void setDesktop(const Desktop &desktop);
    void setHighlighted(bool on);
    bool isHighlighted() const { return m_highlighted; }

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *aliasField() const { return m_aliases; }
    QToolButton *iconButton() const { return m_icon; }
    QToolButton *colorButton() const { return m_color; }
    // The open icon picker, if any.
    IconPicker *iconPicker() const;
    QLabel *currentBadge() const { return m_currentBadge; }
    QLabel *fullscreenBadge() const { return m_fullscreenBadge; }
    ShortcutRecorder *recorder() const { return m_recorder; }
    QCheckBox *dimBox() const { return m_dim; }
    QToolButton *removeButton() const { return m_remove; }

    // Shows the stored name and aliases; with `keepEdited`, not in a field being typed in.
    void load(bool keepEdited = false);
    void commitName();
    void commitAliases();
    void chooseColor(const QColor &color);
    void openIconPicker();
    void chooseIcon(const std::optional<QString> &symbol);
    void remove();

    static QString namePlaceholder(const Desktop &desktop);

private:
    bool ensureNamed();
    void refreshControls();
    // Puts the stored name or aliases in `field`, which may still have the focus.
    void showStored(QLineEdit &field);

    Desktop m_desktop;
    DesktopCatalog &m_catalog;
    GlobalShortcuts *m_shortcuts;
    std::function<void(const QString &)> m_onError;
    bool m_highlighted = false;

    QToolButton *m_icon = nullptr;
    QWidget *m_iconPopup = nullptr;
    QToolButton *m_color = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_currentBadge = nullptr;
    QLabel *m_fullscreenBadge = nullptr;
    QLineEdit *m_aliases = nullptr;
    ShortcutRecorder *m_recorder = nullptr;
    QCheckBox *m_dim = nullptr;
    QToolButton *m_remove = nullptr;
};

} // namespace vorlune::app
