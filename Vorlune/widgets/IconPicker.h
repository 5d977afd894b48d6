#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vorlune::app {

// Chooses the symbol that stands for a desktop, or none so that the one its name
// gives applies again: a search field, a grid of up to 30 matching symbols with
// the current one marked, and "No icon". It stores nothing; `onPick` gets the
// choice. Keyboard: type to search, Down or Tab into the grid, arrows to move,
// Return or Space to pick.
class IconPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int resultLimit = 30;

    explicit IconPicker(std::optional<QString> selected, QWidget *parent = nullptr);

    std::function<void(const std::optional<QString> &)> onPick;

    void setSelected(const std::optional<QString> &selected);
    const std::optional<QString> &selected() const { return m_selected; }
    // The symbols shown, in order.
    QStringList results() const;

    QLineEdit *searchField() const { return m_search; }
    QListWidget *grid() const { return m_grid; }
    QLabel *noMatchLabel() const { return m_noMatch; }
    QPushButton *noIconButton() const { return m_noIcon; }

    static QString placeholderText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search();
    void pick(const std::optional<QString> &symbol);

    std::optional<QString> m_selected;
    QLineEdit *m_search = nullptr;
    QListWidget *m_grid = nullptr;
    QLabel *m_noMatch = nullptr;
    QPushButton *m_noIcon = nullptr;
};

} // namespace vorlune::app
