#pragma once

#include "core/catalog/Desktop.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

// One desktop in the welcome window's naming step: its mark, a name field that
// stores the name on Return or when it loses the focus, a "current" badge, and
// one swatch per palette colour, the stored one ringed. A refused name is
// dropped without a word: the field keeps what was typed.
class WelcomeDesktopRow : public QWidget {
    Q_OBJECT
public:
    WelcomeDesktopRow(DesktopCatalog &catalog, const Desktop &desktop, const QStringList &palette,
                      QWidget *parent = nullptr);

    const Desktop &desktop() const { return m_desktop; }
    QLineEdit *nameField() const { return m_name; }
    const QList<QToolButton *> &swatches() const { return m_swatches; }
    // Typed text not yet committed, in a field that has the focus.
    bool isEditing() const;

    void commitName();
    void chooseColor(const QString &color);

signals:
    void editingEnded();

private:
    DesktopCatalog &m_catalog;
    Desktop m_desktop;
    QLineEdit *m_name = nullptr;
    QList<QToolButton *> m_swatches;
};

} // namespace vorlune::app
