#include "Vorlune/widgets/Alerts.h"

#include "Vorlune/widgets/WindowActivation.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace vorlune::app {

namespace {

QMessageBox *makeBox(const Alert &alert, QMessageBox::StandardButtons buttons, QWidget *parent)
{
    auto *box = new QMessageBox(QMessageBox::Warning, alert.title, alert.message, buttons, parent);
    box->setInformativeText(alert.informativeText);
    LiveAlerts::keepTextPlain(*box);
    // A message box is as wide as its sentence; the window manager's title bar also
    // needs room for the title beside its buttons, or it cuts the title short.
    constexpr int titleBarButtons = 96;
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        const int titleWidth = box->fontMetrics().horizontalAdvance(alert.title) + titleBarButtons;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    if (!parent) {
        // A message box holds up every other window unless told otherwise (before
        // the flags: setting its modality sets them anew); warn() and confirm() wait modally.
        box->setWindowModality(Qt::NonModal);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    return box;
}

} // namespace

void LiveAlerts::placeOnScreen(QWidget &window, QScreen *screen)
{
    if (!screen)
        return;
    window.adjustSize();
    const QRect visible = screen->availableGeometry();
    const QSize size = window.sizeHint();
    const int centreY = visible.center().y() - int(visible.height() * 0.12);
    window.move(visible.center().x() - size.width() / 2, centreY - size.height() / 2);
}

void LiveAlerts::keepTextPlain(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

void LiveAlerts::warn(const Alert &alert, QScreen *screen)
{
    const std::unique_ptr<QMessageBox> box(makeBox(alert, QMessageBox::Ok, nullptr));
    placeOnScreen(*box, screen);
    box->exec();
}

std::unique_ptr<QMessageBox> LiveAlerts::confirmBox(const Alert &alert, const QString &confirmLabel,
                                                    QPushButton **confirm)
{
    std::unique_ptr<QMessageBox> box(makeBox(alert, QMessageBox::NoButton, nullptr));
    // An ampersand in the label is shown, not taken for a mnemonic.
    QPushButton *button = box->addButton(QString(confirmLabel).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                         QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    box->setDefaultButton(button);
    if (confirm)
        *confirm = button;
    return box;
}

bool LiveAlerts::ask(QMessageBox &box, QPushButton *confirm, QScreen *screen)
{
    placeOnScreen(box, screen);
    box.exec();
    return box.clickedButton() == confirm;
}

bool LiveAlerts::confirm(const Alert &alert, const QString &confirmLabel, QScreen *screen)
{
    QPushButton *button = nullptr;
    const std::unique_ptr<QMessageBox> box = confirmBox(alert, confirmLabel, &button);
    return ask(*box, button, screen);
}

QPointer<QWidget> LiveAlerts::post(const Alert &alert, QWidget *parent, QScreen *screen, std::function<void()> closed)
{
    QMessageBox *box = makeBox(alert, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (closed)
        QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)] { closed(); });
    if (parent) {
        box->open();
    } else {
        placeOnScreen(*box, screen);
        showAboveKeyWindow(*box);
    }
    return box;
}

} // namespace vorlune::app
