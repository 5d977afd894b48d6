#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace vorlune::app {

// One permission: its name with a tick or a warning, and while it is missing the
// detail sentence and a button that fixes it. Without an action there is no button:
// Linux has no settings pages to send the user to.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    PermissionRow(QString title, bool granted, std::optional<QString> detail, QString actionTitle,
                  std::function<void()> action, QWidget *parent = nullptr);

    bool isGranted() const { return m_granted; }
    QLabel *titleLabel() const { return m_title; }
    // Absent while granted or without a detail.
    QLabel *detailLabel() const { return m_detail; }
    // Absent while granted or without an action.
    QPushButton *actionButton() const { return m_button; }

private:
    bool m_granted;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QPushButton *m_button = nullptr;
    std::function<void()> m_action;
};

} // namespace vorlune::app
