/*
 * Drives a `PasteGuard` with synthetic key and menu events against a clipboard that answers only
 * when the test says so. A paste key makes the guard call the reader, which files the request and
 * its callback in `FakeOwner`; the test looks at the request, then answers, and the guard puts the
 * data into the field. Between those two steps a test can type more or check that nothing has
 * changed yet. Refusals are seen through `FakeAlerts`, which the guard shares with the test.
 */
#include "Vorlune/widgets/PasteGuard.h"

#include "Vorlune/widgets/FakeAlerts.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vorlune::app {
namespace {

using Outcome = PasteGuard::Outcome;

// The owner of the clipboard as the guard hears it: each read waits for the test's answer.
struct FakeOwner {
    // The returned function holds a pointer to this object, so the owner has to outlive the guard.
    // The tests declare the owner first, which makes the guard go first.
    PasteGuard::Reader reader()
    {
        return [this](const PasteGuard::Request &request, PasteGuard::Done done) {
            asked.append(request);
            waiting.append(std::move(done));
        };
    }
    // Answers the oldest waiting read, so answers go out in the order of the questions. With
    // nothing waiting, the assertion leaves only this helper and the calling test runs on.
    void answer(Outcome outcome, std::unique_ptr<QMimeData> data = {})
    {
        ASSERT_FALSE(waiting.isEmpty()) << "nothing was asked";
        // The callback is taken off the list before it runs, so the guard may ask for the next
        // paste from inside it and have that read appended to `waiting`.
        waiting.takeFirst()(outcome, std::move(data));
    }
    void answerText(const QString &text)
    {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        answer(Outcome::received, std::move(data));
    }

    QList<PasteGuard::Request> asked;
    QList<PasteGuard::Done> waiting;
};

// Sends the press and the release straight to the field, so neither the keyboard focus nor an
// active window is needed. Both are handled before the function returns, which lets a test check
// the result on its next line.
void press(QWidget &field, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&field, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&field, &up);
}

// Works for the letters a to z only, since the key code is counted from `Key_A`: c is two after a
// and gives `Key_A` + 2. The character itself travels as the event's text.
void type(QWidget &field, const QString &text)
{
    for (const QChar c : text)
        press(field, Qt::Key_A + (c.toLower().unicode() - u'a'), Qt::NoModifier, QString(c));
}

// The last case casts without checking, so the field must be one of the three editors or a spin
// box.
QString textOf(QWidget &field)
{
    if (auto *line = qobject_cast<QLineEdit *>(&field))
        return line->text();
    if (auto *text = qobject_cast<QTextEdit *>(&field))
        return text->toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(&field))
        return plain->toPlainText();
    return static_cast<QAbstractSpinBox &>(field).text();
}

// Every kind of text field the program shows, shown; `numbers`: a number field too.
std::vector<std::unique_ptr<QWidget>> fields(bool numbers = true)
{
    std::vector<std::unique_ptr<QWidget>> made;
    made.push_back(std::make_unique<QLineEdit>());
    made.push_back(std::make_unique<QTextEdit>());
    made.push_back(std::make_unique<QPlainTextEdit>());
    // Left out by tests that type letters or paste words, which a number field would not accept.
    if (numbers) {
        auto number = std::make_unique<QDoubleSpinBox>();
        number->setValue(5);
        made.push_back(std::move(number));
    }
    for (const auto &field : made)
        field->show();
    return made;
}

} // namespace

// A paste of nothing, by its key or the field's menu, leaves the field as it was: Qt 6.4
// crashes on a paste with no formats into an editor of several lines.
TEST(PasteGuardTest, APasteOfNothingLeavesEveryFieldAsItWas)
{
    auto alerts = std::make_shared<test::FakeAlerts>();
    {
        // The inner scope ends the first guard before `local` is made below, so the two never
        // watch the same fields together.
        FakeOwner owner;
        PasteGuard guard(owner.reader(), alerts);
        // Two ways of having nothing to paste: an outcome that says so and carries no data, and a
        // successful read whose data lists no formats. The second looks like a real paste until
        // its formats are checked.
        const std::vector<std::pair<const char *, std::function<void()>>> answers{
            {"nothing", [&] { owner.answer(Outcome::nothing); }},
            {"data without a format", [&] { owner.answer(Outcome::received, std::make_unique<QMimeData>()); }},
        };
        for (const auto &field : fields()) {
            SCOPED_TRACE(field->metaObject()->className());
            const QString before = textOf(*field);
            for (const auto &[name, answer] : answers) {
                SCOPED_TRACE(name);
                // Each paste is answered before the next key, so no read is left over. With two
                // keys and two answers, a field goes through four empty pastes.
                press(*field, Qt::Key_V, Qt::ControlModifier);
                answer();
                press(*field, Qt::Key_Insert, Qt::ShiftModifier);
                answer();
                EXPECT_EQ(textOf(*field), before);
            }
            EXPECT_TRUE(owner.waiting.isEmpty());
        }
        // An empty paste is silent; only a refusal such as `tooLarge` is told to the user.
        EXPECT_TRUE(alerts->shown.isEmpty());
    }

    // Without an owner to ask, the application's own clipboard holding nothing.
    PasteGuard local({}, alerts);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(new QMimeData);
    for (const auto &field : fields()) {
        SCOPED_TRACE(field->metaObject()->className());
        const QString before = textOf(*field);
        press(*field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(textOf(*field), before);
    }
}

TEST(PasteGuardTest, EachFieldAsksTheOwnerOnceForWhatItTakes)
{
    FakeOwner owner;
    PasteGuard guard(owner.reader(), std::make_shared<test::FakeAlerts>());
    const QStringList text{QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
    // Built by a function because an initializer list copies its elements, and a `unique_ptr`
    // can't be copied.
    const std::vector<std::pair<std::unique_ptr<QWidget>, QStringList>> rows = [&] {
        std::vector<std::pair<std::unique_ptr<QWidget>, QStringList>> made;
        made.emplace_back(std::make_unique<QLineEdit>(), text);
        made.emplace_back(std::make_unique<QPlainTextEdit>(), text);
        made.emplace_back(std::make_unique<QTextEdit>(),
                          QStringList{QStringLiteral("text/html"), QStringLiteral("text/plain"),
                                      QStringLiteral("text/uri-list")});
        auto plainOnly = std::make_unique<QTextEdit>();
        // The same class of editor asks for less once rich text is off: `text/html` drops out and
        // its list equals that of the plain fields.
        plainOnly->setAcceptRichText(false);
        made.emplace_back(std::move(plainOnly), text);
        return made;
    }();
    for (const auto &[field, formats] : rows) {
        SCOPED_TRACE(field->metaObject()->className());
        owner.asked.clear();
        press(*field, Qt::Key_V, Qt::ControlModifier);
        // Stops the test here if nothing was asked, as the lines below index the first request.
        ASSERT_EQ(owner.asked.size(), 1);
        EXPECT_EQ(owner.asked[0].selection, PasteGuard::Selection::clipboard);
        // Compares the order of the formats as well as their names.
        EXPECT_EQ(owner.asked[0].formats, formats);
        owner.answerText(QStringLiteral("Plums"));
        EXPECT_EQ(textOf(*field), QStringLiteral("Plums"));
        // The answer is used as it came; putting it in the field must not cause a second read.
        EXPECT_TRUE(owner.asked.size() == 1) << "asked again";
    }
}

// Keys and other pastes given while a paste comes go in after it, in the order given.
TEST(PasteGuardTest, WhatIsTypedWhileAPasteComesGoesInAfterIt)
{
    FakeOwner owner;
    PasteGuard guard(owner.reader(), std::make_shared<test::FakeAlerts>());
    // The number field stays out, as the letters typed here would not go into it.
    for (const auto &field : fields(false)) {
        SCOPED_TRACE(field->metaObject()->className());
        type(*field, QStringLiteral("a"));
        press(*field, Qt::Key_V, Qt::ControlModifier);
        // Already true before the owner has answered, from the moment the key is pressed.
        EXPECT_TRUE(guard.isPasting());
        type(*field, QStringLiteral("b"));
        press(*field, Qt::Key_V, Qt::ControlModifier);
        type(*field, QStringLiteral("c"));
        // Everything after the first paste is held back: b, the second paste and c.
        EXPECT_EQ(textOf(*field), QStringLiteral("a"));
        // The first answer lets the held input run on only as far as the next paste: X goes in,
        // then b, and c stays behind the second read. Y then releases c, giving aXbYc.
        owner.answerText(QStringLiteral("X"));
        EXPECT_EQ(textOf(*field), QStringLiteral("aXb"));
        owner.answerText(QStringLiteral("Y"));
        EXPECT_EQ(textOf(*field), QStringLiteral("aXbYc"));
        EXPECT_FALSE(guard.isPasting());
        EXPECT_TRUE(owner.waiting.isEmpty());
    }
}

TEST(PasteGuardTest, APasteLargerThanAFieldTakesIsRefusedAndTold)
{
    FakeOwner owner;
    auto alerts = std::make_shared<test::FakeAlerts>();
    PasteGuard guard(owner.reader(), alerts);
    QPlainTextEdit field(QStringLiteral("Kept"));
    press(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(owner.asked.size(), 1);
    // The limit goes out with the request, in bytes, so the owner can stop a read that is too
    // long. The 64 MB named in the alert come to 67,108,864 bytes.
    EXPECT_EQ(owner.asked[0].largest, PasteGuard::largestMegabytes * 1024 * 1024);
    // No data comes with this outcome, so the guard has the outcome alone to go by.
    owner.answer(Outcome::tooLarge);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("Kept"));
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown[0].alert.message, QStringLiteral("Nothing was pasted"));
    EXPECT_TRUE(alerts->shown[0].alert.informativeText.contains(QStringLiteral("64 MB")));
}

// A field's menu is shown at once, asking the owner nothing, and its Paste pastes as
// the key does.
TEST(PasteGuardTest, AFieldsMenuPastesAsItsKeyDoes)
{
    FakeOwner owner;
    PasteGuard guard(owner.reader(), std::make_shared<test::FakeAlerts>());
    for (const auto &field : fields(false)) {
        SCOPED_TRACE(field->metaObject()->className());
        owner.asked.clear();
        QWidget *target = field.get();
        // Editors of several lines are scroll areas, whose mouse events arrive at the viewport; a
        // line edit receives them itself.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
            target = area->viewport();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &menuEvent);
        // Building the menu must not read the clipboard, as the answer may be slow to come.
        EXPECT_TRUE(owner.asked.isEmpty());
        // The menu is looked up as a child of the field, not of the viewport that got the event.
        auto *menu = field->findChild<QMenu *>();
        ASSERT_TRUE(menu);
        QStringList items;
        QAction *paste = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // A menu text may carry its shortcut after a tab; only the part before it is compared,
            // ampersand included.
            const QString item = action->text().section(u'\t', 0, 0);
            items.append(item);
            if (item == QStringLiteral("&Paste"))
                paste = action;
        }
        EXPECT_EQ(items, (QStringList{QStringLiteral("&Undo"), QStringLiteral("&Redo"), QStringLiteral("Cu&t"),
                                      QStringLiteral("&Copy"), QStringLiteral("&Paste"), QStringLiteral("Delete"),
                                      QStringLiteral("Select All")}));
        ASSERT_TRUE(paste);
        // From here the menu takes the same path as the key: one request, then the answer's text
        // in the field.
        paste->trigger();
        ASSERT_EQ(owner.asked.size(), 1);
        owner.answerText(QStringLiteral("Plums"));
        EXPECT_EQ(textOf(*field), QStringLiteral("Plums"));
        menu->close();
        // Deleted while its field is still alive, which also takes it off the field's list of
        // children.
        delete menu;
    }
}

} // namespace vorlune::app
