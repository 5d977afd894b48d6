#include "Vorlune/widgets/Alerts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace vorlune::app::test {
namespace {

// The labels of a box that hold markup-like text.
QList<QLabel *> labelsWithMarkup(const QWidget &box)
{
    QList<QLabel *> found;
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text().contains(QLatin1Char('<')))
            found.append(label);
    }
    return found;
}

const Alert markupAlert{QStringLiteral("Delete “<b>Mail</b>”?"), QStringLiteral("<i>Left</i> & Right")};

TEST(AlertsTest, TextsInABoxShowAsTyped)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vorlune"), markupAlert.message);
    box.setInformativeText(markupAlert.informativeText);
    LiveAlerts::keepTextPlain(box);
    const QList<QLabel *> labels = labelsWithMarkup(box);
    ASSERT_EQ(labels.size(), 2);
    for (QLabel *label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(AlertsTest, APostedWarningReturnsAtOnceKeepsItsTextsPlainAndTellsWhenItCloses)
{
    QWidget window;
    int closed = 0;
    LiveAlerts alerts;
    QPointer<QWidget> box = alerts.post(markupAlert, &window, nullptr, [&closed] { ++closed; });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Vorlune"));
    for (QLabel *label : labelsWithMarkup(*box))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(closed, 0);
    box->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(box) << "a closed warning goes";
}

TEST(AlertsTest, ANoticeShowsAboveOtherWindowsWithoutTakingTheKeyboardAndGoesWhenClosed)
{
    LiveAlerts alerts;
    alerts.notify(markupAlert);
    QPointer<QMessageBox> box;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *shown = qobject_cast<QMessageBox *>(widget); shown && shown->isVisible())
            box = shown;
    }
    ASSERT_TRUE(box) << "no notice shown";
    EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    for (QLabel *label : labelsWithMarkup(*box))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    box->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box) << "a closed notice goes";
}

TEST(AlertsTest, AConfirmationIsTrueOnlyForItsOwnButtonWhoseAmpersandIsNoMnemonic)
{
    for (const bool choose : {true, false}) {
        SCOPED_TRACE(choose);
        QString label;
        // The box runs its own loop: answer it from there.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QAbstractButton *confirm = box->defaultButton();
            label = confirm->text();
            (choose ? confirm : box->button(QMessageBox::Cancel))->click();
        });
        EXPECT_EQ(LiveAlerts().confirm(markupAlert, QStringLiteral("Delete Mail & Co")), choose);
        EXPECT_EQ(label, QStringLiteral("Delete Mail && Co"));
    }
}

} // namespace
} // namespace vorlune::app::test
