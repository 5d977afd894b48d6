#pragma once

#include "Vorlune/widgets/Alerts.h"
#include "core/catalog/Desktop.h"
#include "core/spaces/DisplayId.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

// Adds a desktop on a display and links it with a desktop of another; `done` gets the
// sentence of a failure, or none.
using LinkWithNewDesktop = std::function<void(const Desktop &desktop, const DisplayId &target,
                                              std::function<void(const std::optional<QString> &error)> done)>;

// Where the user pairs each regular desktop of the first display with one of every
// other display: not linked, one of that display's unlinked desktops, or a new desktop
// added there and linked at once. Shown only while the catalog can link displays.
class LinkedPairingSection : public QWidget {
    Q_OBJECT
public:
    // Without `linkWithNewDesktop` no new desktop is offered.
    LinkedPairingSection(DesktopCatalog &catalog, LinkWithNewDesktop linkWithNewDesktop, Alerts &alerts,
                         QWidget *parent = nullptr);

    // The choices of the pickers, told apart from every desktop key by their leading NUL.
    static inline const QString notLinkedTag = QStringLiteral("\u0000none");
    static inline const QString newDesktopTag = QStringLiteral("\u0000new");

    // One picker per row and other display, row by row.
    QList<QComboBox *> pickers() const { return m_pickers; }
    QPushButton *sameNameButton() const { return m_sameName; }
    QLabel *footer() const { return m_footer; }
    // The sentence of the last failed addition while its alert would be up.
    const std::optional<QString> &errorText() const { return m_errorText; }
    bool isCreating() const { return m_creatingFor.has_value(); }

    // Applies a picker's choice for `desktop` on `display`.
    void choose(const Desktop &desktop, const QString &displayUuid, const QString &tag);
    void finishCreating(const std::optional<QString> &error);
    // Builds the rows again from the catalog.
    void sync();

private:

    DesktopCatalog &m_catalog;
    LinkWithNewDesktop m_linkWithNewDesktop;
    Alerts &m_alerts;
    std::optional<QString> m_creatingFor;
    std::optional<QString> m_errorText;
    QList<QComboBox *> m_pickers;
    QPushButton *m_sameName = nullptr;
    QLabel *m_footer = nullptr;
    QWidget *m_rows = nullptr;
};

} // namespace vorlune::app
