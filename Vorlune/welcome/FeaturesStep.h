#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QLabel;

namespace vorlune::app {

class AppSettings;

// The welcome window's first step: what Vorlune does, naming the user's own shortcuts.
class FeaturesStep : public QWidget {
    Q_OBJECT
public:
    // `boardShortcut` says how the Board opens, as the tray menu says it.
    FeaturesStep(AppSettings &settings, std::function<QString()> boardShortcut, QWidget *parent = nullptr);

    // Composes the texts again from the current shortcuts.
    void refresh();
    // The four rows' texts, in order.
    QStringList texts() const;

    static QString sayANameText(const AppSettings &settings);
    static QString boardText(const QString &boardShortcut);

private:
    AppSettings &m_settings;
    std::function<QString()> m_boardShortcut;
    QList<QLabel *> m_texts;
};

} // namespace vorlune::app
