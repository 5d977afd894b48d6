#include "Vorlune/state/AppSettings.h"

#include "Vorlune/state/JsonSettingsFormat.h"
#include "Vorlune/state/SystemLog.h"
#include "core/common/StoredFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>

namespace vorlune::app {

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The leading integer of a text, as the platform's integer reading of texts takes
// it: white space, an optional sign, digits; none gives 0.
qint64 leadingInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'+' || trimmed[end] == u'-'))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    bool ok = false;
    const qint64 value = trimmed.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// Desktop-entry quoting: the program is one argument whatever its path holds.
QString quotedExec(const QString &program)
{
    QString escaped = program;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    escaped.replace(u'`', QStringLiteral("\\`"));
    escaped.replace(u'$', QStringLiteral("\\$"));
    // The key's value is itself an escaped string, so backslashes double once more.
    QString quoted = QStringLiteral("\"") + escaped + QStringLiteral("\"");
    return quoted.replace(u'\\', QStringLiteral("\\\\"));
}

} // namespace

AppSettings &AppSettings::shared()
{
    static AppSettings *instance = new AppSettings(defaultFilePath());
    return *instance;
}

QString AppSettings::defaultFilePath()
{
    return configHome() + QStringLiteral("/Vorlune/preferences.json");
}

AppSettings::AppSettings(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_launchCommand(QCoreApplication::applicationFilePath())
{
    const QFileInfo info(filePath);
    vorlune::storedfile::removeStaleTemporaries(info.absolutePath(), {info.fileName()},
                                                QDateTime::currentDateTimeUtc());
    // QSettings reads whatever is at the path and writes through a link: a link,
    // folder, pipe or oversized file there is left alone, and this run keeps its
    // preferences in a file of its own.
    if (const auto bytes = vorlune::storedfile::read(filePath); !bytes) {
        m_problem = vorlune::storedfile::Problem{filePath, bytes.error(), std::nullopt};
        m_scratch = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<QSettings>(m_scratch->filePath(QStringLiteral("preferences.json")),
                                              JsonSettingsFormat::format());
        SystemLog::write(QStringLiteral("Vorlune: the preferences file cannot be used (") + bytes.error()
                         + QStringLiteral("): ") + filePath);
    } else {
        m_store = std::make_unique<QSettings>(filePath, JsonSettingsFormat::format());
    }
    // QSettings would overwrite a file it could not read at the first change, and
    // with it whatever the user could still recover: it is set aside instead.
    if (!m_problem && m_store->status() == QSettings::FormatError) {
        m_store.reset();
        const auto aside = vorlune::storedfile::setAside(filePath, QDateTime::currentDateTimeUtc());
        if (aside) {
            m_problem = vorlune::storedfile::Problem{filePath, QStringLiteral("it is not JSON"), *aside};
            SystemLog::write(QStringLiteral("Vorlune: the preferences file was damaged and was set aside as ") + *aside);
            m_store = std::make_unique<QSettings>(filePath, JsonSettingsFormat::format());
        } else {
            m_problem = vorlune::storedfile::Problem{
                filePath, QStringLiteral("it is not JSON; could not move it aside: ") + aside.error(), std::nullopt};
            SystemLog::write(QStringLiteral("Vorlune: the preferences file is damaged and could not be set aside: ")
                             + filePath);
            m_scratch = std::make_unique<QTemporaryDir>();
            m_store = std::make_unique<QSettings>(m_scratch->filePath(QStringLiteral("preferences.json")),
                                                  JsonSettingsFormat::format());
        }
    }
    m_menuBarStyle = menuBarStyleFromRaw(readString(prefkey::menuBarStyle).value_or(QString())).value_or(MenuBarStyle::currentName);
    m_menuBarMaxWidth = readObjectNumber(prefkey::menuBarMaxWidth, 240);
    m_showAllDisplaysInMenuBar = readBoolean(prefkey::showAllDisplaysInMenuBar);
    m_hideDimmedSpaces = readObjectFlag(prefkey::hideDimmedSpaces, true);
    m_showColorsInMenuBar = readObjectFlag(prefkey::showColorsInMenuBar, true);
    m_instantSwitching = readObjectFlag(prefkey::instantSwitching, true);
    m_displayLinkMode = vorlune::displayLinkModeFromRaw(readString(prefkey::displayLinkMode).value_or(QString())).value_or(vorlune::DisplayLinkMode::independent);
    m_restoreCursorAfterSwitch = readObjectFlag(prefkey::restoreCursorAfterSwitch, true);
    m_gestureVelocity = readObjectNumber(prefkey::gestureVelocity, 2000);
    m_hasCompletedOnboarding = readBoolean(prefkey::hasCompletedOnboarding);
    m_speechLocaleID = readString(prefkey::speechLocaleID);
    m_hideQuickSwitcherTips = readBoolean(prefkey::hideQuickSwitcherTips);
    m_boardModifierTap = readObjectFlag(prefkey::boardModifierTap, false);
    m_boardMissionControlKey = readObjectFlag(prefkey::boardMissionControlKey, false);
    m_boardChord = boardChordFromRaw(readString(prefkey::boardChord).value_or(QString())).value_or(BoardChord::controlOption);
    m_boardNameSize = readObjectNumber(prefkey::boardNameSize, 18);
    m_boardTileWidth = readObjectNumber(prefkey::boardTileWidth, 196);
    m_dragToMoveUsesBoard = readObjectFlag(prefkey::dragToMoveUsesBoard, true);
    m_boardAppIconSize = readObjectNumber(prefkey::boardAppIconSize, 28);
    m_boardShowAppNames = readObjectFlag(prefkey::boardShowAppNames, true);
    m_boardReorderMissionControl = readObjectFlag(prefkey::boardReorderMissionControl, true);
    m_boardOnEveryDisplay = readObjectFlag(prefkey::boardOnEveryDisplay, true);
    m_boardPerDisplay = readBoardPerDisplay(prefkey::boardPerDisplay);
    m_windowPreviews = readObjectFlag(prefkey::windowPreviews, false);
    m_trackTime = readObjectFlag(prefkey::trackTime, true);
    m_idleThreshold = readObjectNumber(prefkey::idleThreshold, 300);
    m_showNotes = readObjectFlag(prefkey::showNotes, true);
    m_missionControlLabels = readObjectFlag(prefkey::missionControlLabels, true);
    m_missionControlLabelFontSize = readObjectNumber(prefkey::missionControlLabelFontSize, 13);
    m_missionControlLabelUsesColour = readObjectFlag(prefkey::missionControlLabelUsesColour, false);
    m_missionControlLabelOffset = readObjectNumber(prefkey::missionControlLabelOffset, 0);
    m_missionControlLabelsNamedOnly = readObjectFlag(prefkey::missionControlLabelsNamedOnly, true);
    m_spaceHover = readObjectFlag(prefkey::spaceHover, true);
    m_spaceHoverBuiltInOnly = readBoolean(prefkey::spaceHoverBuiltInOnly);
    m_switchOverlay = readObjectFlag(prefkey::switchOverlay, true);
    m_switchOverlayDuration = readObjectNumber(prefkey::switchOverlayDuration, 1.0);
    m_dragToMove = readObjectFlag(prefkey::dragToMove, true);
    m_dragToMoveClickToPin = readObjectFlag(prefkey::dragToMoveClickToPin, true);
    m_dragToMoveModifier = dragModifierFromRaw(readString(prefkey::dragToMoveModifier).value_or(QString())).value_or(DragModifier::option);
    m_crashReports = readBoolean(prefkey::crashReports);
    m_tourCompleted = readBoolean(prefkey::tourCompleted);
    m_tourStep = readInteger(prefkey::tourStep);
}

AppSettings::~AppSettings() = default;


QVariant AppSettings::value(const QString &key) const
{
    return m_store->value(JsonSettingsFormat::escapeKey(key));
}

bool AppSettings::contains(const QString &key) const
{
    return m_store->contains(JsonSettingsFormat::escapeKey(key));
}

void AppSettings::setValue(const QString &key, const QVariant &value)
{
    m_store->setValue(JsonSettingsFormat::escapeKey(key), value);
    emit valueChanged(key);
}

void AppSettings::remove(const QString &key)
{
    m_store->remove(JsonSettingsFormat::escapeKey(key));
    emit valueChanged(key);
}

void AppSettings::sync()
{
    m_store->sync();
}

std::optional<QString> AppSettings::readString(const QString &key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::QString:
        return stored.toString();
    case QMetaType::Bool:
        return stored.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return stored.toString();
    case QMetaType::Double:
        return QString::number(stored.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return std::nullopt;
    }
}

bool AppSettings::readObjectFlag(const QString &key, bool fallback) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (!isNumber(stored))
        return fallback;
    const double number = stored.toDouble();
    if (number == 0)
        return false;
    if (number == 1)
        return true;
    return fallback;
}

double AppSettings::readObjectNumber(const QString &key, double fallback) const
{
    const QVariant stored = value(key);
    if (!isNumber(stored))
        return fallback;
    if (stored.typeId() == QMetaType::LongLong) {
        const qint64 whole = stored.toLongLong();
        const double number = double(whole);
        // Beyond 2^53 a whole number has no exact double.
        if (number >= 9223372036854775808.0 || qint64(number) != whole)
            return fallback;
        return number;
    }
    return stored.toDouble();
}

bool AppSettings::readBoolean(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString().trimmed();
        if (text.compare(u"yes", Qt::CaseInsensitive) == 0
            || text.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        return leadingInteger(text) != 0;
    }
    if (isNumber(stored))
        return stored.toDouble() != 0;
    return false;
}

qint64 AppSettings::readInteger(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QString)
        return leadingInteger(stored.toString());
    if (stored.typeId() == QMetaType::Double) {
        const double number = stored.toDouble();
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return 0;
        return qint64(number);
    }
    if (isNumber(stored))
        return stored.toLongLong();
    return 0;
}

BoardPerDisplay AppSettings::readBoardPerDisplay(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    return decodeBoardPerDisplay(stored.toByteArray()).value_or(BoardPerDisplay{});
}

void AppSettings::writeValue(const QString &key, const QVariant &value)
{
    m_store->setValue(JsonSettingsFormat::escapeKey(key), value);
}

void AppSettings::writeOptionalText(const QString &key, const std::optional<QString> &value)
{
    if (value)
        writeValue(key, *value);
    else
        m_store->remove(JsonSettingsFormat::escapeKey(key));
}

void AppSettings::writeBoardPerDisplay()
{
    const auto data = encodeBoardPerDisplay(m_boardPerDisplay);
    if (data)
        writeValue(prefkey::boardPerDisplay, *data);
    else
        m_store->remove(JsonSettingsFormat::escapeKey(prefkey::boardPerDisplay));
}

BoardAppearance AppSettings::globalBoardAppearance() const
{
    return BoardAppearance{m_boardTileWidth, m_boardNameSize, m_boardAppIconSize,
                           m_boardShowAppNames};
}

BoardAppearance AppSettings::boardAppearance(const std::optional<QString> &screen) const
{
    if (screen) {
        const auto it = m_boardPerDisplay.constFind(*screen);
        if (it != m_boardPerDisplay.constEnd())
            return *it;
    }
    return globalBoardAppearance();
}

void AppSettings::setBoardAppearance(const std::optional<QString> &screen,
                                     const BoardAppearance &appearance)
{
    if (!screen) {
        setBoardTileWidth(appearance.tileWidth);
        setBoardNameSize(appearance.nameSize);
        setBoardAppIconSize(appearance.appIconSize);
        setBoardShowAppNames(appearance.showAppNames);
        return;
    }
    BoardPerDisplay map = m_boardPerDisplay;
    map.insert(*screen, appearance);
    setBoardPerDisplay(map);
}

void AppSettings::resetBoardAppearance(const QString &screen)
{
    BoardPerDisplay map = m_boardPerDisplay;
    map.remove(screen);
    setBoardPerDisplay(map);
}

void AppSettings::useBoardAppearanceForEveryDisplay(const std::optional<QString> &fromScreen)
{
    const BoardAppearance source = boardAppearance(fromScreen);
    setBoardPerDisplay(BoardPerDisplay{});
    setBoardTileWidth(source.tileWidth);
    setBoardNameSize(source.nameSize);
    setBoardAppIconSize(source.appIconSize);
    setBoardShowAppNames(source.showAppNames);
}

QString AppSettings::autostartFilePath()
{
    return configHome() + QStringLiteral("/autostart/vorlune.desktop");
}

bool AppSettings::launchAtLogin() const
{
    QSettings entry(autostartFilePath(), QSettings::IniFormat);
    if (!QFileInfo::exists(autostartFilePath()))
        return false;
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    return entry.value(QStringLiteral("Hidden")).toString() != u"true"
           && entry.value(QStringLiteral("X-GNOME-Autostart-enabled")).toString() != u"false";
}

void AppSettings::setLaunchAtLogin(bool on)
{
    const QString path = autostartFilePath();
    QString failure;
    if (on) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            failure = QStringLiteral("cannot create the folder %1").arg(QFileInfo(path).absolutePath());
        } else {
            QSaveFile file(path);
            const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                                    "Type=Application\n"
                                                    "Name=Vorlune\n"
                                                    "Comment=Names for your desktops\n"
                                                    "Exec=%1\n"
                                                    "Terminal=false\n"
                                                    "X-GNOME-Autostart-enabled=true\n")
                                         .arg(quotedExec(m_launchCommand))
                                         .toUtf8();
            if (!file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size()
                || !file.commit())
                failure = file.errorString();
        }
    } else if (QFileInfo::exists(path) && !QFile::remove(path)) {
        failure = QStringLiteral("cannot remove %1").arg(path);
    }
    if (!failure.isEmpty())
        SystemLog::write(QStringLiteral("Launch at login change failed: ") + failure);
    emit objectWillChange();
}

void AppSettings::setMenuBarStyle(MenuBarStyle value)
{
    publish(m_menuBarStyle, value, &AppSettings::menuBarStyleChanged,
            prefkey::menuBarStyle, menuBarStyleRawValue(value));
}

void AppSettings::setMenuBarMaxWidth(double value)
{
    publish(m_menuBarMaxWidth, value, &AppSettings::menuBarMaxWidthChanged, prefkey::menuBarMaxWidth, value);
}

void AppSettings::setShowAllDisplaysInMenuBar(bool value)
{
    publish(m_showAllDisplaysInMenuBar, value, &AppSettings::showAllDisplaysInMenuBarChanged,
            prefkey::showAllDisplaysInMenuBar, value);
}

void AppSettings::setHideDimmedSpaces(bool value)
{
    publish(m_hideDimmedSpaces, value, &AppSettings::hideDimmedSpacesChanged, prefkey::hideDimmedSpaces, value);
}

void AppSettings::setShowColorsInMenuBar(bool value)
{
    publish(m_showColorsInMenuBar, value, &AppSettings::showColorsInMenuBarChanged,
            prefkey::showColorsInMenuBar, value);
}

void AppSettings::setInstantSwitching(bool value)
{
    publish(m_instantSwitching, value, &AppSettings::instantSwitchingChanged, prefkey::instantSwitching, value);
}

void AppSettings::setDisplayLinkMode(vorlune::DisplayLinkMode value)
{
    publish(m_displayLinkMode, value, &AppSettings::displayLinkModeChanged,
            prefkey::displayLinkMode, vorlune::displayLinkModeRawValue(value));
}

void AppSettings::setRestoreCursorAfterSwitch(bool value)
{
    publish(m_restoreCursorAfterSwitch, value, &AppSettings::restoreCursorAfterSwitchChanged,
            prefkey::restoreCursorAfterSwitch, value);
}

void AppSettings::setGestureVelocity(double value)
{
    publish(m_gestureVelocity, value, &AppSettings::gestureVelocityChanged, prefkey::gestureVelocity, value);
}

void AppSettings::setHasCompletedOnboarding(bool value)
{
    publish(m_hasCompletedOnboarding, value, &AppSettings::hasCompletedOnboardingChanged,
            prefkey::hasCompletedOnboarding, value);
}

void AppSettings::setSpeechLocaleID(const std::optional<QString> & value)
{
    emit objectWillChange();
    emit speechLocaleIDChanged(value);
    m_speechLocaleID = value;
    writeOptionalText(prefkey::speechLocaleID, value);
}

void AppSettings::setHideQuickSwitcherTips(bool value)
{
    publish(m_hideQuickSwitcherTips, value, &AppSettings::hideQuickSwitcherTipsChanged,
            prefkey::hideQuickSwitcherTips, value);
}

void AppSettings::setBoardModifierTap(bool value)
{
    publish(m_boardModifierTap, value, &AppSettings::boardModifierTapChanged, prefkey::boardModifierTap, value);
}

void AppSettings::setBoardMissionControlKey(bool value)
{
    publish(m_boardMissionControlKey, value, &AppSettings::boardMissionControlKeyChanged,
            prefkey::boardMissionControlKey, value);
}

void AppSettings::setBoardChord(BoardChord value)
{
    publish(m_boardChord, value, &AppSettings::boardChordChanged, prefkey::boardChord, boardChordRawValue(value));
}

void AppSettings::setBoardNameSize(double value)
{
    publish(m_boardNameSize, value, &AppSettings::boardNameSizeChanged, prefkey::boardNameSize, value);
}

void AppSettings::setBoardTileWidth(double value)
{
    publish(m_boardTileWidth, value, &AppSettings::boardTileWidthChanged, prefkey::boardTileWidth, value);
}

void AppSettings::setDragToMoveUsesBoard(bool value)
{
    publish(m_dragToMoveUsesBoard, value, &AppSettings::dragToMoveUsesBoardChanged,
            prefkey::dragToMoveUsesBoard, value);
}

void AppSettings::setBoardAppIconSize(double value)
{
    publish(m_boardAppIconSize, value, &AppSettings::boardAppIconSizeChanged, prefkey::boardAppIconSize, value);
}

void AppSettings::setBoardShowAppNames(bool value)
{
    publish(m_boardShowAppNames, value, &AppSettings::boardShowAppNamesChanged, prefkey::boardShowAppNames, value);
}

void AppSettings::setBoardReorderMissionControl(bool value)
{
    publish(m_boardReorderMissionControl, value, &AppSettings::boardReorderMissionControlChanged,
            prefkey::boardReorderMissionControl, value);
}

void AppSettings::setBoardOnEveryDisplay(bool value)
{
    publish(m_boardOnEveryDisplay, value, &AppSettings::boardOnEveryDisplayChanged,
            prefkey::boardOnEveryDisplay, value);
}

void AppSettings::setBoardPerDisplay(const BoardPerDisplay & value)
{
    emit objectWillChange();
    emit boardPerDisplayChanged(value);
    m_boardPerDisplay = value;
    writeBoardPerDisplay();
}

void AppSettings::setWindowPreviews(bool value)
{
    publish(m_windowPreviews, value, &AppSettings::windowPreviewsChanged, prefkey::windowPreviews, value);
}

void AppSettings::setTrackTime(bool value)
{
    publish(m_trackTime, value, &AppSettings::trackTimeChanged, prefkey::trackTime, value);
}

void AppSettings::setIdleThreshold(double value)
{
    publish(m_idleThreshold, value, &AppSettings::idleThresholdChanged, prefkey::idleThreshold, value);
}

void AppSettings::setShowNotes(bool value)
{
    publish(m_showNotes, value, &AppSettings::showNotesChanged, prefkey::showNotes, value);
}

void AppSettings::setMissionControlLabels(bool value)
{
    publish(m_missionControlLabels, value, &AppSettings::missionControlLabelsChanged,
            prefkey::missionControlLabels, value);
}

void AppSettings::setMissionControlLabelFontSize(double value)
{
    publish(m_missionControlLabelFontSize, value, &AppSettings::missionControlLabelFontSizeChanged,
            prefkey::missionControlLabelFontSize, value);
}

void AppSettings::setMissionControlLabelUsesColour(bool value)
{
    publish(m_missionControlLabelUsesColour, value, &AppSettings::missionControlLabelUsesColourChanged,
            prefkey::missionControlLabelUsesColour, value);
}

void AppSettings::setMissionControlLabelOffset(double value)
{
    publish(m_missionControlLabelOffset, value, &AppSettings::missionControlLabelOffsetChanged,
            prefkey::missionControlLabelOffset, value);
}

void AppSettings::setMissionControlLabelsNamedOnly(bool value)
{
    publish(m_missionControlLabelsNamedOnly, value, &AppSettings::missionControlLabelsNamedOnlyChanged,
            prefkey::missionControlLabelsNamedOnly, value);
}

void AppSettings::setSpaceHover(bool value)
{
    publish(m_spaceHover, value, &AppSettings::spaceHoverChanged, prefkey::spaceHover, value);
}

void AppSettings::setSpaceHoverBuiltInOnly(bool value)
{
    publish(m_spaceHoverBuiltInOnly, value, &AppSettings::spaceHoverBuiltInOnlyChanged,
            prefkey::spaceHoverBuiltInOnly, value);
}

void AppSettings::setSwitchOverlay(bool value)
{
    publish(m_switchOverlay, value, &AppSettings::switchOverlayChanged, prefkey::switchOverlay, value);
}

void AppSettings::setSwitchOverlayDuration(double value)
{
    publish(m_switchOverlayDuration, value, &AppSettings::switchOverlayDurationChanged,
            prefkey::switchOverlayDuration, value);
}

void AppSettings::setDragToMove(bool value)
{
    publish(m_dragToMove, value, &AppSettings::dragToMoveChanged, prefkey::dragToMove, value);
}

void AppSettings::setDragToMoveClickToPin(bool value)
{
    publish(m_dragToMoveClickToPin, value, &AppSettings::dragToMoveClickToPinChanged,
            prefkey::dragToMoveClickToPin, value);
}

void AppSettings::setDragToMoveModifier(DragModifier value)
{
    publish(m_dragToMoveModifier, value, &AppSettings::dragToMoveModifierChanged,
            prefkey::dragToMoveModifier, dragModifierRawValue(value));
}

void AppSettings::setCrashReports(bool value)
{
    publish(m_crashReports, value, &AppSettings::crashReportsChanged, prefkey::crashReports, value);
}

void AppSettings::setTourCompleted(bool value)
{
    publish(m_tourCompleted, value, &AppSettings::tourCompletedChanged, prefkey::tourCompleted, value);
}

void AppSettings::setTourStep(qint64 value)
{
    publish(m_tourStep, value, &AppSettings::tourStepChanged, prefkey::tourStep, value);
}

} // namespace vorlune::app
