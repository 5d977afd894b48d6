/*
 * Words the questions asked before desktops are deleted and starts the deletion once the user
 * agrees. A request first checks that no other desktop job runs, then raises the operations'
 * shared `deleting` flag, closes the Board and asks. A "no" lowers the flag again; a "yes" leaves
 * it raised, and the operations lower it when their asynchronous job ends.
 */
#include "Vorlune/board/BoardDeletePrompt.h"

#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/board/BoardPopover.h"
#include "Vorlune/widgets/Alerts.h"
#include "core/catalog/DesktopCatalog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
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
    // `ask` has to be set before the first request: calling an empty std::function throws, and
    // `deleting` is already raised by then.
    return ask(alert, screen);
}

BoardAlert BoardDeletePrompt::deleteAlert(const Desktop &desktop) const
{
    const DesktopCatalog &catalog = m_catalog;
    QString partnerSentence;
    if (desktop.isLinked()) {
        for (const Desktop &other : catalog.desktopsWithKey(desktop.key)) {
            // Linked desktops share one key, so the lookup can return the desktop itself too; the
            // first one on another display is the partner named.
            if (!other.display.matches(desktop.display.uuid)) {
                partnerSentence = m_operations.linkedPartnerNote(other);
                break;
            }
        }
    }
    // The partner note ends in a space of its own, so it is trimmed and joined with exactly one
    // space in front.
    return {QStringLiteral("Delete “") + desktop.displayName() + QStringLiteral("”?"),
            QStringLiteral("Its windows move to the desktop next to it, and Vorlune forgets its name, notes, shortcut "
                           "and automations.")
                + (partnerSentence.isEmpty() ? QString() : u' ' + partnerSentence.trimmed()),
            QStringLiteral("Delete Desktop")};
}

QString BoardDeletePrompt::listText(const QList<Desktop> &desktops)
{
    QStringList names;
    for (const Desktop &desktop : desktops.mid(0, 8))
        names.append(desktop.displayName());
    QString text = names.join(QStringLiteral(", "));
    // Ten desktops give eight names followed by " and 2 more"; with eight or fewer, mid() has
    // already taken them all.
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
                + (count == 1 ? QStringLiteral(".\n\nThis desktop has no windows on it right now. Vorlune forgets its "
                                               "name, notes, shortcut and automations.")
                              : QStringLiteral(".\n\nThese desktops have no windows on them right now. Vorlune forgets "
                                               "their names, notes, shortcuts and automations.")),
            count == 1 ? QStringLiteral("Delete Desktop") : QStringLiteral("Delete ") + number + QStringLiteral(" Desktops")};
}

void BoardDeletePrompt::confirmDelete(const Desktop &desktop, QScreen *screen)
{
    if (refusedAsBusy())
        return;
    // Raised before the question, not after it, so that a second request arriving while the prompt
    // is open is refused as busy.
    m_operations.deleting = true;
    // Everything about the desktop, its windows included, is recorded before the Board closes and
    // the user answers, so the deletion can later tell which windows came after the question.
    auto deletion = BoardDesktopOperations::Deletion::of(desktop, m_catalog, screen);
    // Unreadable when asked: any window it holds when its turn comes keeps it.
    deletion.windowsWhenAsked = m_operations.windowsOn(desktop.space.id).value_or(QList<quint32>{});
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
    // The busy check runs first, so even an empty list gets the busy notice while another job
    // runs; otherwise an empty list does nothing.
    if (refusedAsBusy() || desktops.isEmpty())
        return;
    m_operations.deleting = true;
    if (closeBoard)
        closeBoard();
    if (!confirmed(emptyDesktopsAlert(desktops), screen)) {
        m_operations.deleting = false;
        return;
    }
    // Unlike a single deletion, no window list is recorded here: these desktops were offered as
    // empty, so a window found later is a new one.
    m_operations.performEmptyDeletion(BoardDesktopOperations::EmptyGroup::byDisplay(desktops), screen);
}

std::unique_ptr<QMessageBox> BoardDeletePrompt::promptBox(const BoardAlert &alert, QPushButton **confirm,
                                                         const std::function<void(QWidget &prompt)> &preparePrompt)
{
    auto box = LiveAlerts::confirmBox({alert.message, alert.informativeText}, alert.confirmLabel, confirm);
    setUpBoardPrompt(*box, preparePrompt);
    return box;
}

bool BoardDeletePrompt::askWithMessageBox(const BoardAlert &alert, QScreen *screen,
                                          const std::function<void(QWidget &prompt)> &preparePrompt)
{
    QPushButton *confirm = nullptr;
    // The box is owned here and outlives the question; `confirm` points to its button, by which
    // ask() can recognise a "yes".
    const std::unique_ptr<QMessageBox> box = promptBox(alert, &confirm, preparePrompt);
    return LiveAlerts::ask(*box, confirm, screen);
}

} // namespace vorlune::app
