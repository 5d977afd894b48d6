#pragma once

#include "Vorlune/widgets/SettingsSection.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace vorlune::app {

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

} // namespace vorlune::app
