#pragma once

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;

namespace vorlune::app {

class BoardModel;

// The segmented choice of the display whose desktops the Board lists: "All",
// then one segment per display. The chosen segment follows the model's scope,
// also when the Tab key changes it.
class BoardScopeChips : public QWidget {
    Q_OBJECT
public:
    explicit BoardScopeChips(BoardModel &model, QWidget *parent = nullptr);

    // Tag per segment, in order: "all", then the display UUIDs.
    QStringList tags() const;
    QStringList labels() const;
    QString checkedTag() const;
    void choose(const QString &tag);

    void refresh();

private:
    BoardModel &m_model;
    QHBoxLayout *m_row;
    QButtonGroup *m_group;
};

} // namespace vorlune::app
