#pragma once

#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class AppSettings;

// "Desktops per display: Built-in: 3, Studio: 2. One pair is linked. Use the …"
QString displayLinkSummary(const DesktopCatalog &catalog);

// How several displays behave together: independently, or with desktops the user
// pairs under one name. When the window manager runs every screen as one set of
// desktops (always so on X11) it says so in one line and offers no choice.
class DisplayLinkSection : public QWidget {
    Q_OBJECT
public:
    DisplayLinkSection(AppSettings &settings, DesktopCatalog &catalog, QWidget *parent = nullptr);

    // Reads the mode and the catalog again.
    void sync();

    // True when the catalog reports the one shared display.
    bool sharedDesktops() const;
    QWidget *modePicker() const { return m_picker; }
    QPushButton *independentButton() const { return m_independent; }
    QPushButton *linkedButton() const { return m_linked; }
    QLabel *explanation() const { return m_explanation; }
    QLabel *summary() const { return m_summary; }

    static inline const QString sharedText = QStringLiteral(
        "The window manager runs every screen as one set of desktops, which already moves every screen together "
        "and reports them as one.");

private:
    AppSettings &m_settings;
    DesktopCatalog &m_catalog;
    QWidget *m_picker = nullptr;
    QPushButton *m_independent = nullptr;
    QPushButton *m_linked = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_summary = nullptr;
};

} // namespace vorlune::app
