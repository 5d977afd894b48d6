#pragma once

#include "core/catalog/Desktop.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class WelcomeDesktopRow;

// The welcome window's naming step: the first eight desktops of every display,
// each with a name field and the welcome palette's colours. It follows the
// catalog, but never while a name is being typed.
class NamingStep : public QWidget {
    Q_OBJECT
public:
    explicit NamingStep(DesktopCatalog &catalog, QWidget *parent = nullptr);

    void rebuild();
    const QList<WelcomeDesktopRow *> &rows() const { return m_rows; }
    // The section titles shown, in order.
    QStringList sectionTitles() const { return m_titles; }

    static constexpr int desktopsPerDisplay = 8;

private:
    bool isEditing() const;

    DesktopCatalog &m_catalog;
    QWidget *m_list = nullptr;
    QList<WelcomeDesktopRow *> m_rows;
    QStringList m_titles;
    bool m_rebuildPending = false;
};

} // namespace vorlune::app
