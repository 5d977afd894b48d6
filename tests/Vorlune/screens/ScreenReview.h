#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemView;
class QWidget;

namespace vorlune::test {

// Reads a window as a user does: every text of a label, button, picker, field
// placeholder, chart axis and table header must show whole, and so must every text
// a widget paints itself, unless its tooltip there shows it whole; every field must be wide
// enough for twelve characters of what it holds (fewer when its content is shorter),
// and no two visible siblings may cover each other; every control must have a name
// for a screen reader to say. Each window reviewed is also saved as a picture, so a
// failure can be looked at.
class ScreenReview {
public:
    explicit ScreenReview(const QString &picturesFolder);

    // Reviews `window` (shown, laid out) under `name`, which also names its picture.
    void review(QWidget &window, const QString &name);
    // Toggles every switch and check box of `window` as a screen reader does, through
    // its Toggle action, again and again: each toggle must change what `stored` reads,
    // and the third read as the first did.
    void reviewToggles(QWidget &window, const QString &name, const std::function<QByteArray()> &stored);
    // Adds a finding found by a check of the caller's own (a painted view).
    void add(const QString &name, const QString &finding) { m_findings << name + QStringLiteral(": ") + finding; }

    const QStringList &findings() const { return m_findings; }
    QString picturesFolder() const { return m_pictures.path(); }

    // Each allowed finding with why it is allowed; a finding containing the first text
    // is not reported.
    struct Allowed {
        const char *contains;
        const char *reason;
    };
    static const QList<Allowed> &allowed();

private:
    void walk(QWidget &widget, const QString &name);
    void reviewPaintedTexts(QWidget &window, const QString &name);
    // `rect` and `shown` (where the text could show) are in `window`'s coordinates.
    void reviewPaintedText(const QString &text, const QRectF &rect, const QRectF &shown, QWidget &owner,
                           QWidget &window, const QString &name);
    void reviewItems(QAbstractItemView &view, const QString &name);
    void report(const QString &name, const QWidget &widget, const QString &problem);
    void report(const QString &name, const QString &control, const QString &problem);

    QDir m_pictures;
    QStringList m_findings;
};

} // namespace vorlune::test
