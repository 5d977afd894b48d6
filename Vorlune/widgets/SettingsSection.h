#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

class QLabel;
class QVBoxLayout;

namespace vorlune::app {

// One group of a settings pane: an optional header, rows on a rounded card with a
// hairline between them, and an optional footer under the card.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString &title, QWidget *parent = nullptr, bool withDetail = false);
    ~SettingsSection() override;

    // The row joins the card; hidden rows take no place and draw no separator.
    void addRow(QWidget *row);
    void setFooter(QWidget *footer);
    const QString &title() const { return m_title; }
    // A secondary text at the far end of the header line; empty hides it.
    void setHeaderDetail(const QString &text);
    QString headerDetail() const;
    // Shows separators only between visible rows; call after showing or hiding rows.
    void updateSeparators();

private:
    QString m_title;
    QLabel *m_detail = nullptr;
    QFrame *m_card = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QVBoxLayout *m_outer = nullptr;
    QList<std::pair<QFrame *, QWidget *>> m_entries;
};

} // namespace vorlune::app
