#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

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

// A settings pane laid out as a grouped form: sections one under the other, in a
// column that scrolls when the window is short.
class SettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget *parent = nullptr);

    SettingsSection *addSection(const QString &title = {});
    // A section whose header line has a detail; the header shows even with an empty title.
    SettingsSection *addSectionWithDetail(const QString &title);
    // Ends the form: the sections stay at the top.
    void finish();

private:
    QVBoxLayout *m_layout = nullptr;
};

// Texts in the secondary style: the subheadline under a control, or the callout of a row.
enum class TextStyle { subheadline, callout };
QLabel *secondaryLabel(const QString &text, TextStyle style = TextStyle::subheadline, QWidget *parent = nullptr);

} // namespace vorlune::app
