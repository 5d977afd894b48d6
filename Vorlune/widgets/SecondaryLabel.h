#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace vorlune::app {

// Texts in the secondary style: the subheadline under a control, or the callout of a row.
enum class TextStyle { subheadline, callout };
QLabel *secondaryLabel(const QString &text, TextStyle style = TextStyle::subheadline, QWidget *parent = nullptr);

} // namespace vorlune::app
