#include "Vorlune/board/BoardDeletePrompt.h"

#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/widgets/Alerts.h"
#include "core/catalog/DesktopCatalog.h"

#include <QApplication>
#include <QScreen>

namespace vorlune::app {

BoardDeletePrompt::BoardDeletePrompt(DesktopCatalog &catalog, BoardDesktopOperations &operations)
    : m_catalog(catalog), m_operations(operations)
{
}

bool BoardDeletePrompt::refusedAsBusy() const
{
    const auto reason = m_operations.busyReason();
    if (reason)
        m_operations.toast(*reason, BoardDesktopOperations::resultSeconds);
    return reason.has_value();
}

bool BoardDeletePrompt::confirmed(const BoardAlert &alert, QScreen *screen) const
{
    return ask ? ask(alert, screen) : askWithMessageBox(alert, screen);
}

BoardAlert BoardDeletePrompt::deleteAlert(const Desktop &desktop) const
{
    const DesktopCatalog &catalog = m_catalog;
    QString partnerSentence;
    if (desktop.isLinked()) {
        for (const Desktop &other : catalog.desktopsWithKey(desktop.key)) {
            if (!other.display.matches(desktop.display.uuid)) {
                partnerSentence = m_operations.linkedPartnerNote(other);
                break;
            }
        }
    }
    return {QStringLiteral("Delete “") + desktop.displayName() + QStringLiteral("”?"),
            QStringLiteral("The desktop overview removes the desktop and moves its windows to another one. Vorlune forgets "
                           "its name, notes, shortcut and automations. ")
                + partnerSentence
                + QStringLiteral("The desktop overview takes the screen for a few seconds; hands off until it is done."),
            QStringLiteral("Delete Desktop")};
}

QString BoardDeletePrompt::listText(const QList<Desktop> &desktops)
{
    QStringList names;
    for (const Desktop &desktop : desktops.mid(0, 8))
        names.append(desktop.displayName());
    QString text = names.join(QStringLiteral(", "));
    if (desktops.size() > 8)
        text += QStringLiteral(" and ") + QString::number(desktops.size() - 8) + QStringLiteral(" more");
    return text;
}

BoardAlert BoardDeletePrompt::emptyDesktopsAlert(const QList<Desktop> &desktops)
{
    const qsizetype count = desktops.size();
    const QString number = QString::number(count);
    return {count == 1 ? QStringLiteral("Delete 1 empty desktop?")
                       : QStringLiteral("Delete ") + number + QStringLiteral(" empty desktops?"),
            listText(desktops)
                + QStringLiteral(".\n\nThese desktops have no windows on them right now. The desktop overview removes them "
                                 "one after another, and Vorlune forgets their names, notes, shortcuts and automations. "
                                 "The desktop overview takes the screen for a few seconds per desktop; hands off until it "
                                 "is done."),
            count == 1 ? QStringLiteral("Delete Desktop") : QStringLiteral("Delete ") + number + QStringLiteral(" Desktops")};
}

void BoardDeletePrompt::confirmDelete(const Desktop &desktop, QScreen *screen)
{
    if (refusedAsBusy())
        return;
    m_operations.deleting = true;
    const auto deletion = BoardDesktopOperations::Deletion::of(desktop, m_catalog, screen);
    const BoardAlert alert = deleteAlert(desktop);
    if (closeBoard)
        closeBoard();
    if (!confirmed(alert, screen)) {
        m_operations.deleting = false;
        return;
    }
    m_operations.performDeletion(deletion);
}

void BoardDeletePrompt::confirmDeleteEmptyDesktops(const QList<Desktop> &desktops, QScreen *screen)
{
    if (refusedAsBusy() || desktops.isEmpty())
        return;
    m_operations.deleting = true;
    if (closeBoard)
        closeBoard();
    if (!confirmed(emptyDesktopsAlert(desktops), screen)) {
        m_operations.deleting = false;
        return;
    }
    m_operations.performEmptyDeletion(BoardDesktopOperations::EmptyGroup::byDisplay(desktops), screen);
}

bool BoardDeletePrompt::askWithMessageBox(const BoardAlert &alert, QScreen *screen)
{
    return LiveAlerts().confirm({alert.message, alert.informativeText}, alert.confirmLabel, screen);
}

} // namespace vorlune::app
