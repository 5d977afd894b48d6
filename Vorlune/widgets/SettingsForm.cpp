#include "Vorlune/widgets/SettingsForm.h"

#include <QVBoxLayout>

namespace vorlune::app {

SettingsForm::SettingsForm(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    // 4 points of extra room above the first section, as a grouped form has.
    m_layout->setContentsMargins(20, 4 + 12, 20, 20);
    m_layout->setSpacing(18);
}

SettingsSection *SettingsForm::addSection(const QString &title)
{
    auto *section = new SettingsSection(title, this);
    m_layout->addWidget(section);
    return section;
}

SettingsSection *SettingsForm::addSectionWithDetail(const QString &title)
{
    auto *section = new SettingsSection(title, this, true);
    m_layout->addWidget(section);
    return section;
}

void SettingsForm::finish()
{
    m_layout->addStretch(1);
}

} // namespace vorlune::app

#include "moc_SettingsForm.cpp"
