/*
 * Makes a checkable tool button that a screen reader meets as a radio button: the constructor
 * registers the accessible interface, which reads the name and checked state from the button and
 * turns the toggle action into a click.
 */
#include "Vorlune/widgets/ChoiceButton.h"

#include "Vorlune/widgets/AccessibleInterface.h"

#include <QAccessibleWidget>

namespace vorlune::app {

namespace {

class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(ChoiceButton *button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text kind) const override
    {
        // A name set with setAccessibleName() wins; the button's text stands in only where there
        // is none.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled())
            names.prepend(toggleAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        // click() emits clicked() and lets an exclusive group keep its rule, where setting the
        // checked state directly would skip that signal.
        if (name == toggleAction() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    ChoiceButton *button() const { return static_cast<ChoiceButton *>(widget()); }
};

} // namespace

ChoiceButton::ChoiceButton(const QString &text, QWidget *parent) : QToolButton(parent)
{
    useAccessibleInterface<ChoiceButton, ChoiceAccessible>();
    setText(text);
    setCheckable(true);
}

} // namespace vorlune::app

#include "moc_ChoiceButton.cpp"
