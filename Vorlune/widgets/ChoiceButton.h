#pragma once

#include <QToolButton>

namespace vorlune::app {

// A checkable tool button that is one choice of a set, of which one is always chosen
// (its exclusive QButtonGroup keeps that): a radio button to a screen reader, whose
// action chooses it as a click does. Qt reads such a tool button as a check box,
// whose toggle would seem to promise that it can be unchecked.
class ChoiceButton : public QToolButton {
    Q_OBJECT
public:
    explicit ChoiceButton(const QString &text, QWidget *parent = nullptr);
};

} // namespace vorlune::app
