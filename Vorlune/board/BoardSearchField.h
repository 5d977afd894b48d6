#pragma once

#include <QWidget>

class QLabel;

namespace vorlune::app {

class Caret;
class BoardModel;

// Shows what the user typed to filter the Board, or the placeholder, followed by
// the blinking caret. It edits nothing: the Board's key handler edits the query.
class BoardSearchField : public QWidget {
    Q_OBJECT
public:
    explicit BoardSearchField(BoardModel &model, QWidget *parent = nullptr);

    QString shownText() const;
    bool showsPlaceholder() const;
    Caret *caret() const { return m_caret; }

    static inline const QString placeholder = QStringLiteral("Type a desktop name");

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    BoardModel &m_model;
    QLabel *m_text;
    Caret *m_caret;
};

} // namespace vorlune::app
