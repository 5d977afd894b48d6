/*
 * Shows the language that spoken commands are recognised in, whether recognition is ready, and
 * which capabilities are present. refresh() looks up the installed models and stores the results
 * in m_locales and m_availability, then calls sync(), which draws the pane from them and from the
 * settings. A full refresh() runs at construction, at each show and after a language is chosen; a
 * shortcut change asks only for sync(). The status rows are made anew at each sync(), so a pointer
 * taken from an accessor must not be kept across one.
 */
#include "Vorlune/settings/VoicePane.h"

#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/widgets/SettingRow.h"
#include "Vorlune/widgets/PermissionRow.h"
#include "Vorlune/widgets/SettingsForm.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/SettingsPane.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/input/ShortcutRecorder.h"
#include "core/spaces/Permissions.h"

#include <QComboBox>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace vorlune::app {

namespace {

// Empties a holder of rows, so rows made afresh can take their place.
void clearRows(QWidget *holder)
{
    QLayout *layout = holder->layout();
    // Taking an item moves the rest down by one, so index 0 is right on every turn until takeAt
    // returns null.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once because deleteLater() waits for the event loop; otherwise the old row
            // would show beside its replacement until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt passes ownership of the layout item to the caller. Deleting the item does not
        // delete the widget it held.
        delete item;
    }
}

// Holds a fixed place in the form while the rows inside are replaced. The layout is required:
// clearRows and sync() use holder->layout() without a test.
QWidget *rowHolder()
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return holder;
}

} // namespace

VoicePane::VoicePane(AppSettings &settings, Services services, QWidget *parent)
    : SettingsPane(settings, parent), m_services(std::move(services))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 0);
    auto *form = new SettingsForm(this);
    outer->addWidget(form);

    SettingsSection *language = form->addSection(QStringLiteral("Language"));
    m_language = new QComboBox;
    // activated is emitted for a choice the user makes and not for setCurrentIndex, so filling the
    // list in sync() never writes to the settings.
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const QString chosen = m_language->itemData(index).toString();
        // Empty data belongs to the automatic entry and is stored as no language at all, so the
        // choice keeps following the system.
        m_settings.setSpeechLocaleID(chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
        refresh();
    });
    language->addRow(pickerRow(QStringLiteral("Recognise"), m_language));
    m_readinessSlot = rowHolder();
    language->addRow(m_readinessSlot);
    language->addRow(secondaryLabel(QStringLiteral("Recognition runs entirely on this computer. Nothing you say "
                                                   "leaves it.")));

    SettingsSection *capabilities = form->addSection(QStringLiteral("On this computer"));
    m_capabilitySlot = rowHolder();
    capabilities->addRow(m_capabilitySlot);

    SettingsSection *tryIt = form->addSection();
    m_tryItNow = new QPushButton(QStringLiteral("Try it now"));
    connect(m_tryItNow, &QPushButton::clicked, this, [this] {
        if (m_services.tryListening)
            m_services.tryListening();
    });
    auto *buttonRow = new QWidget;
    auto *buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(m_tryItNow);
    buttonLayout->addStretch(1);
    tryIt->addRow(new SettingRow(
        QString::fromUtf8("Press the Listen shortcut anywhere and say a desktop name, or \u201Cback\u201D, "
                          "\u201Cnext\u201D, \u201Cprevious\u201D or \u201Cdesktop 3\u201D."),
        buttonRow));
    if (m_services.shortcuts) {
        tryIt->addRow(recorderRow(*m_services.shortcuts, QStringLiteral("Listen for a desktop name"),
                                  ShortcutName::voiceListen, m_recorder));
    }
    m_sections = {language, capabilities, tryIt};
    form->finish();

    connect(&m_settings, &AppSettings::valueChanged, this, [this](const QString &key) {
        if (key.startsWith(QStringLiteral("shortcut.")))
            scheduleSync();
    });
    refresh();
}

// Models may be installed or removed while the pane is out of sight, so each show looks them up
// again.
void VoicePane::showEvent(QShowEvent *event)
{
    SettingsPane::showEvent(event);
    refresh();
}

// sync() comes last because it reads the locale list and the availability worked out here.
void VoicePane::refresh()
{
    m_locales = SpeechModel::installedLocales(m_services.modelRoot);
    // Sorted by the name the list displays, not by the locale's code.
    std::sort(m_locales.begin(), m_locales.end(), [](const QLocale &a, const QLocale &b) {
        return SpeechAvailability::languageName(a) < SpeechAvailability::languageName(b);
    });
    const std::optional<QString> stored = m_settings.speechLocaleID();
    const std::optional<QLocale> preferred = stored ? std::optional<QLocale>(QLocale(*stored)) : std::nullopt;
    // Without a stored language this is the same call that sync() makes to name the automatic
    // entry, so the two agree.
    const QLocale locale = SpeechAvailability::locale(preferred, QLocale::system(), m_services.modelRoot);
    m_availability = SpeechAvailability::check(locale, m_services.windowManagerSupported, m_services.modelRoot);
    sync();
}

void VoicePane::sync()
{
    // While the drop-down is open the list is left as it is, since clearing it would remove the
    // entries the user is choosing from. The rows below are still redrawn.
    if (!m_language->view()->isVisible()) {
        // Emptying and refilling the box changes its current index several times; the blocker
        // keeps those steps from being announced as changes.
        const QSignalBlocker blocker(m_language);
        m_language->clear();
        const QLocale automatic = SpeechAvailability::locale(std::nullopt, QLocale::system(), m_services.modelRoot);
        // "Automatic: American English (United States)": one pair of brackets, never two.
        m_language->addItem(QStringLiteral("Automatic: ") + SpeechAvailability::languageName(automatic), QString());
        for (const QLocale &locale : std::as_const(m_locales)) {
            // QLocale::name() joins language and territory with an underscore. "en_US" becomes
            // "en-US" here, which is the form stored on a choice and looked up below.
            m_language->addItem(SpeechAvailability::languageName(locale),
                                locale.name().replace(QLatin1Char('_'), QLatin1Char('-')));
        }
        // With nothing stored this is an empty string, which matches the data of the automatic
        // entry.
        const QString stored = m_settings.speechLocaleID().value_or(QString());
        // A stored language that is not installed selects nothing; the row says why.
        m_language->setCurrentIndex(m_language->findData(stored));
    }

    // The row is rebuilt, not updated: the old one is cleared away and m_readiness points to its
    // replacement.
    clearRows(m_readinessSlot);
    m_readiness = new PermissionRow(SpeechAvailability::message(m_availability),
                                    m_availability.kind == SpeechAvailability::State::Kind::available, std::nullopt,
                                    QString(), {});
    m_readinessSlot->layout()->addWidget(m_readiness);

    clearRows(m_capabilitySlot);
    const bool microphone =
        m_services.permissions && m_services.permissions->microphoneStatus() == PermissionStatus::granted;
    m_microphone = new PermissionRow(QStringLiteral("Microphone"), microphone,
                                     QStringLiteral("No microphone was found. Connect one; if it is connected, check "
                                                    "that the sound server (PipeWire or PulseAudio) is running."),
                                     QString(), {});
    const bool model =
        m_services.permissions && m_services.permissions->speechRecognitionStatus() == PermissionStatus::granted;
    m_model = new PermissionRow(QStringLiteral("Speech model"), model,
                                QStringLiteral("Install the pocketsphinx-en-us package."), QString(), {});
    m_capabilitySlot->layout()->addWidget(m_microphone);
    m_capabilitySlot->layout()->addWidget(m_model);

    // A recorder that is waiting for a key press is left alone, so a redraw for another reason
    // does not disturb it.
    if (m_recorder && !m_recorder->isRecording())
        m_recorder->sync();
    for (SettingsSection *section : m_sections)
        section->updateSeparators();
}

} // namespace vorlune::app

#include "moc_VoicePane.cpp"
