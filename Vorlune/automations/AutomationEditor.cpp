/*
 * Builds the form for one automation and turns what the user does in it into changes of the
 * working copy m_automation. Name, trigger and enabled flag write to the copy directly, while the
 * add row goes through addAction(), which reads the control that updateKindControls() has shown
 * for the chosen kind. After the action list changes, buildActionRows() must run before another
 * click, because the remove buttons hold positions in that list. Edits end in commit(), which
 * sends out the whole copy. Run results come back from outside through showRunning() and
 * showRunReport().
 */
#include "Vorlune/automations/AutomationEditor.h"

#include "Vorlune/automations/ApplicationPicker.h"
#include "Vorlune/widgets/PathQuestion.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/Palette.h"
#include "core/automations/SystemActionExecutor.h"
#include "core/catalog/UnicodeText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace vorlune::app {

namespace {

// What the add row shows for one kind: its entry in the kind box and the hint in the empty text
// field. The hint is left out for kinds that take no text.
struct KindRow {
    AutomationEditor::Kind kind;
    QString label;
    QString placeholder;
};

// The one table behind the kind box. Its order is the order on screen, and setKind() and
// currentKind() match on the stored kind, not on the position, so rows can be reordered freely. A
// new kind needs a row here as well as a case in addAction() and, if it takes no text, in
// updateKindControls().
const QList<KindRow> &kindRows()
{
    using K = AutomationEditor::Kind;
    static const QList<KindRow> rows{
        {K::openApp, QStringLiteral("Open app"), QStringLiteral("firefox-esr")},
        {K::openPath, QStringLiteral("Open file or folder"), QStringLiteral("~/Projects/vorlune")},
        {K::openUrl, QStringLiteral("Open URL"), QStringLiteral("https://www.example.com")},
        {K::shell, QStringLiteral("Run shell command"), QStringLiteral("notify-send 'hi'")},
        {K::wait, QStringLiteral("Wait"), QString()},
        {K::pomodoro, QStringLiteral("Pomodoro 25/5"), QString()},
        {K::sessionStart, QStringLiteral("Start session"), QStringLiteral("Session name")},
        {K::sessionPause, QStringLiteral("Pause session"), QString()},
        {K::sessionStop, QStringLiteral("Stop session"), QString()},
    };
    return rows;
}

// The part of a dotted id after its last dot; all of it without one.
QString nameFromId(const QString &id)
{
    // For "org.mozilla.firefox" the last dot is at 11, so the name is "firefox"; "firefox-esr" has
    // no dot and is returned whole. An id that ends in a dot gives an empty name.
    const qsizetype dot = id.lastIndexOf(u'.');
    return dot < 0 ? id : id.mid(dot + 1);
}

// Changes only the text colour, on a copy of the label's own palette, so its other colours stay as
// they were.
void colour(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

const QString AutomationEditor::scriptWarningText =
    QStringLiteral("This automation runs a script. Vorlune runs it as written, without asking first; only add "
                   "commands you trust.");

AutomationEditor::AutomationEditor(Automation automation, QWidget *parent)
    : QWidget(parent)
    , m_automation(std::move(automation))
{
    // The pickers are plain function members filled in here, so they can be replaced once the
    // editor is built; the button handlers look them up at the moment of the click.
    chooseApplication = [](QWidget *owner) { return ApplicationPicker::choose(owner); };
    chooseFile = [](QWidget *owner) {
        return askForPath(owner, QStringLiteral("Choose a file"), PathKind::fileToOpen);
    };
    chooseFolder = [](QWidget *owner) {
        return askForPath(owner, QStringLiteral("Choose a folder"), PathKind::folder);
    };
    chooseUrl = [](QWidget *owner) -> std::optional<QString> {
        const auto path = askForPath(owner, QStringLiteral("Choose an address"), PathKind::fileToOpen);
        return path ? std::optional<QString>(QUrl::fromLocalFile(*path).toString()) : std::nullopt;
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);

    auto *general = new QFormLayout;
    m_name = new QLineEdit(m_automation.name, this);
    general->addRow(QStringLiteral("Name"), m_name);
    m_trigger = new QComboBox(this);
    for (const AutomationTrigger trigger : allAutomationTriggers)
        m_trigger->addItem(label(trigger), rawValue(trigger));
    // The current trigger is selected before the signals are connected further down; otherwise
    // filling in the form would already count as an edit.
    m_trigger->setCurrentIndex(m_trigger->findData(rawValue(m_automation.trigger)));
    m_trigger->setAccessibleName(QStringLiteral("Trigger"));
    general->addRow(QStringLiteral("Trigger"), m_trigger);
    m_explanation = secondaryLabel(explanation(m_automation.trigger), TextStyle::subheadline, this);
    general->addRow(QString(), m_explanation);
    m_enabled = new QCheckBox(QStringLiteral("Enabled"), this);
    m_enabled->setChecked(m_automation.isEnabled);
    general->addRow(QString(), m_enabled);
    layout->addLayout(general);

    auto *actions = new QGroupBox(QStringLiteral("Actions"), this);
    auto *actionsLayout = new QVBoxLayout(actions);
    m_actionRows = new QVBoxLayout;
    actionsLayout->addLayout(m_actionRows);

    auto *addRow = new QHBoxLayout;
    m_kind = new QComboBox(actions);
    for (const KindRow &row : kindRows())
        m_kind->addItem(row.label, int(row.kind));
    m_kind->setMinimumWidth(150);
    m_kind->setAccessibleName(QStringLiteral("Kind of action"));
    addRow->addWidget(m_kind, 1, Qt::AlignTop);
    // One value control shows at a time; the row takes the height of the one shown.
    m_valueStack = new QWidget(actions);
    auto *valueLayout = new QVBoxLayout(m_valueStack);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    m_value = new QLineEdit(m_valueStack);
    m_value->setAccessibleName(QStringLiteral("What to open"));
    m_script = new QPlainTextEdit(m_valueStack);
    m_script->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_script->setTabChangesFocus(true);
    m_script->setAccessibleName(QStringLiteral("Shell command"));
    fitScriptHeight();
    m_wait = new QDoubleSpinBox(m_valueStack);
    // The spin box keeps the value within 0.1 to 3600 seconds, so addAction() takes it without a
    // check of its own.
    m_wait->setRange(0.1, 3600);
    m_wait->setDecimals(1);
    m_wait->setValue(1);
    m_wait->setSuffix(QStringLiteral(" s"));
    m_wait->setAccessibleName(QStringLiteral("Seconds to wait"));
    m_noValue = new QLabel(m_valueStack);
    for (QWidget *control : {static_cast<QWidget *>(m_value), static_cast<QWidget *>(m_script),
                             static_cast<QWidget *>(m_wait), static_cast<QWidget *>(m_noValue)})
        valueLayout->addWidget(control);
    m_choose = new QPushButton(QStringLiteral("Choose\u2026"), actions);
    m_chooseFolder = new QPushButton(QStringLiteral("Folder\u2026"), actions);
    m_add = new QPushButton(QStringLiteral("Add"), actions);
    addRow->addWidget(m_add, 0, Qt::AlignTop);
    actionsLayout->addLayout(addRow);
    // The value spans the editor's width under the kind, with its pickers beside it.
    auto *valueRow = new QHBoxLayout;
    valueRow->addWidget(m_valueStack, 1);
    valueRow->addWidget(m_choose, 0, Qt::AlignTop);
    valueRow->addWidget(m_chooseFolder, 0, Qt::AlignTop);
    actionsLayout->addLayout(valueRow);
    layout->addWidget(actions);

    auto *buttons = new QHBoxLayout;
    m_run = new QPushButton(QStringLiteral("Run now"), this);
    m_delete = new QPushButton(QStringLiteral("Delete automation"), this);
    buttons->addWidget(m_run);
    buttons->addStretch(1);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);
    m_warning = new QLabel(scriptWarningText, this);
    m_warning->setWordWrap(true);
    colour(m_warning, Palette::amber());
    layout->addWidget(m_warning);
    m_results = new QLabel(this);
    m_results->setWordWrap(true);
    m_results->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_results->hide();
    layout->addWidget(m_results);
    layout->addStretch(1);

    // editingFinished comes on Enter and again when the field loses focus. The comparison keeps an
    // unchanged name from being committed a second time.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (m_name->text() == m_automation.name)
            return;
        m_automation.name = m_name->text();
        commit();
    });
    connect(m_trigger, &QComboBox::currentIndexChanged, this, [this] {
        const auto trigger = automationTriggerFromRaw(m_trigger->currentData().toString());
        // Data that names no known trigger, or the trigger already set, causes no commit.
        if (!trigger || *trigger == m_automation.trigger)
            return;
        m_automation.trigger = *trigger;
        m_explanation->setText(explanation(*trigger));
        commit();
    });
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_automation.isEnabled = on;
        commit();
    });
    connect(m_kind, &QComboBox::currentIndexChanged, this, &AutomationEditor::updateKindControls);
    connect(m_value, &QLineEdit::returnPressed, this, &AutomationEditor::addAction);
    connect(m_script, &QPlainTextEdit::textChanged, this, &AutomationEditor::fitScriptHeight);
    connect(m_add, &QPushButton::clicked, this, &AutomationEditor::addAction);
    connect(m_choose, &QPushButton::clicked, this, [this] {
        switch (currentKind()) {
        case Kind::openApp:
            if (const auto entry = chooseApplication(this)) {
                // The field has room only for the id, so the whole entry is remembered for
                // addAction(), which takes the display name from it.
                m_pickedApplication = entry;
                m_value->setText(entry->id);
            }
            break;
        case Kind::openPath:
            if (const auto path = chooseFile(this))
                m_value->setText(*path);
            break;
        case Kind::openUrl:
            if (const auto url = chooseUrl(this))
                m_value->setText(*url);
            break;
        // The other kinds have no picker; updateKindControls() hides this button for them.
        default:
            break;
        }
    });
    connect(m_chooseFolder, &QPushButton::clicked, this, [this] {
        if (const auto path = chooseFolder(this))
            m_value->setText(*path);
    });
    // The run gets the working copy as it stands in the editor, not a copy read back from storage.
    connect(m_run, &QPushButton::clicked, this, [this] { emit runRequested(m_automation); });
    connect(m_delete, &QPushButton::clicked, this, [this] { emit deleteRequested(m_automation.id); });

    // Both calls come last because they need the layouts and controls made above: the first fills
    // the action list and sets the script warning, the second leaves one value control visible.
    buildActionRows();
    updateKindControls();
}

AutomationEditor::~AutomationEditor() = default;

QList<QAbstractButton *> AutomationEditor::removeButtons() const
{
    return m_removeButtons;
}

QStringList AutomationEditor::actionRowTexts() const
{
    QStringList texts;
    // Builds the texts from the working copy with the same summary() that labels the rows, so the
    // order matches removeButtons().
    for (const AutomationAction &action : m_automation.actions)
        texts << action.summary();
    return texts;
}

void AutomationEditor::setKind(Kind kind)
{
    // The kind is looked up by its stored number. Changing the index sends currentIndexChanged,
    // which brings the value controls into line through updateKindControls().
    m_kind->setCurrentIndex(m_kind->findData(int(kind)));
}

AutomationEditor::Kind AutomationEditor::currentKind() const
{
    return Kind(m_kind->currentData().toInt());
}

// Brings the value area into line with the chosen kind. It touches no text the user has typed:
// app, path, URL and session name share m_value, so what was entered for one is still there after
// switching to another.
void AutomationEditor::updateKindControls()
{
    const Kind kind = currentKind();
    for (const KindRow &row : kindRows()) {
        if (row.kind == kind) {
            m_value->setPlaceholderText(row.placeholder);
            m_script->setPlaceholderText(row.placeholder);
        }
    }
    // The line edit is the default, which covers app, path, URL and session name; the cases below
    // name only the kinds that need something else.
    QWidget *shown = m_value;
    switch (kind) {
    case Kind::shell: shown = m_script; break;
    case Kind::wait: shown = m_wait; break;
    case Kind::pomodoro:
        m_noValue->setText(QStringLiteral("25 minutes of work, then a 5-minute break"));
        shown = m_noValue;
        break;
    case Kind::sessionPause:
    case Kind::sessionStop:
        m_noValue->setText(QStringLiteral("The running tracking session"));
        shown = m_noValue;
        break;
    default: break;
    }
    // Comparing each control with the chosen one shows exactly one and hides the other three,
    // whatever was visible before.
    for (QWidget *control : {static_cast<QWidget *>(m_value), static_cast<QWidget *>(m_script),
                             static_cast<QWidget *>(m_wait), static_cast<QWidget *>(m_noValue)})
        control->setVisible(control == shown);
    m_choose->setVisible(kind == Kind::openApp || kind == Kind::openPath || kind == Kind::openUrl);
    m_chooseFolder->setVisible(kind == Kind::openPath);
    m_choose->setText(kind == Kind::openPath ? QStringLiteral("File\u2026") : QStringLiteral("Choose\u2026"));
}

void AutomationEditor::addAction()
{
    using A = AutomationAction;
    const Kind kind = currentKind();
    // Blanks around the text are cut before the checks for emptiness, so a field holding only
    // spaces counts as empty. Kinds that take no text ignore this value, even if the hidden field
    // still holds some.
    const QString text = UnicodeText::trimmedOfBlanks(kind == Kind::shell ? m_script->toPlainText() : m_value->text());
    std::optional<AutomationAction> action;
    switch (kind) {
    case Kind::openApp:
        if (!text.isEmpty()) {
            // The picked name is used only while the field still holds the picked id. If the user
            // has edited the id since, the name is derived from the new text instead, so that name
            // and id do not come from different applications.
            const bool picked = m_pickedApplication && m_pickedApplication->id == text;
            action = A::openApp(text, picked ? m_pickedApplication->name : nameFromId(text));
        }
        break;
    case Kind::openPath:
        if (!text.isEmpty())
            action = A::openPath(text);
        break;
    case Kind::openUrl:
        if (!text.isEmpty())
            action = A::openUrl(text);
        break;
    case Kind::shell:
        if (!text.isEmpty())
            action = A::runShell(text);
        break;
    case Kind::wait: action = A::wait(m_wait->value()); break;
    // The lengths must agree with the text shown for this kind in updateKindControls(), which says
    // 25 and 5 minutes.
    case Kind::pomodoro: action = A::pomodoro(25, 5); break;
    case Kind::sessionStart:
        // A session name is optional, so unlike the kinds above this one is added with an empty
        // field too, and the action then carries no name.
        action = A::session(A::SessionOp::start, text.isEmpty() ? std::nullopt : std::optional<QString>(text));
        break;
    case Kind::sessionPause: action = A::session(A::SessionOp::pause); break;
    case Kind::sessionStop: action = A::session(A::SessionOp::stop); break;
    }
    // Still empty when a kind that needs text had none; the copy, the fields and the picked
    // application are left alone.
    if (!action)
        return;
    m_automation.actions.append(*action);
    m_value->clear();
    m_script->clear();
    // Forgotten once used, so that the remembered entry serves one action only. The waiting time
    // is not reset and can be added again as it is.
    m_pickedApplication.reset();
    buildActionRows();
    commit();
}

// Rebuilds all rows from the working copy rather than patching them, which gives the remove
// buttons fresh positions after an insertion or removal. It sends no signal; callers that changed
// the list call commit() afterwards.
void AutomationEditor::buildActionRows()
{
    // Deleted later: the call may come from a click on one of the rows' own buttons.
    while (QLayoutItem *item = m_actionRows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // deleteLater() waits for the event loop, so without hiding it the old row would stay
            // on screen beside the new ones for a moment.
            row->hide();
            row->deleteLater();
        }
        // takeAt() hands the layout item to the caller. Deleting it frees the item only; the
        // widget it held is dealt with above.
        delete item;
    }
    // The old buttons are about to be deleted along with their rows, so their pointers must not
    // stay in the list.
    m_removeButtons.clear();
    for (qsizetype index = 0; index < m_automation.actions.size(); ++index) {
        const AutomationAction &action = m_automation.actions[index];
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        auto *mark = new QLabel(action.isScript() ? QStringLiteral("{ }") : QStringLiteral("\u2192"), row);
        mark->setFixedWidth(24);
        if (action.isScript())
            colour(mark, Palette::amber());
        else
            colour(mark, mark->palette().color(QPalette::PlaceholderText));
        rowLayout->addWidget(mark);
        auto *texts = new QVBoxLayout;
        auto *summary = new QLabel(action.summary(), row);
        // For a shell action the tooltip gives the full script next to the summary in the row;
        // other actions get an empty tooltip, which shows nothing.
        summary->setToolTip(std::holds_alternative<AutomationAction::RunShell>(action.kind)
                                ? std::get<AutomationAction::RunShell>(action.kind).script
                                : QString());
        texts->addWidget(summary);
        if (const auto reason = SystemActionExecutor::unavailableReason(action))
            texts->addWidget(secondaryLabel(QStringLiteral("Cannot run here: ") + *reason, TextStyle::subheadline, row));
        rowLayout->addLayout(texts, 1);
        auto *remove = new QToolButton(row);
        remove->setText(QStringLiteral("\u2212"));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Remove this action"));
        remove->setAccessibleName(QStringLiteral("Remove ") + action.summary());
        // The position is captured by value and is right only until the list changes, which is why
        // the handler rebuilds the rows. With three actions, removing position 1 moves the third
        // from 2 to 1, and its new button holds 1. The check stops a button of an outdated row
        // from removing past the end.
        connect(remove, &QToolButton::clicked, this, [this, index] {
            if (index >= m_automation.actions.size())
                return;
            m_automation.actions.removeAt(index);
            buildActionRows();
            commit();
        });
        rowLayout->addWidget(remove);
        m_removeButtons << remove;
        m_actionRows->addWidget(row);
    }
    // Done here because additions and removals both pass through this method, so the warning
    // follows the list.
    updateScriptWarning();
}

void AutomationEditor::fitScriptHeight()
{
    constexpr int fewestLines = 4;
    constexpr int mostLines = 12;
    // Wrapped lines count: a long command shows whole without scrolling sideways.
    const int lines = std::clamp(m_script->document()->lineCount(), fewestLines, mostLines);
    const QMargins frame = m_script->contentsMargins();
    // Adds the frame and the document's margin above and below to the text lines. One line of text
    // counts as 4: with a line spacing of 17, a frame of 1 on each side and a margin of 4, that is
    // 68 + 2 + 8 = 78 pixels. From 12 lines on, the box stops growing and scrolls.
    m_script->setFixedHeight(m_script->fontMetrics().lineSpacing() * lines + frame.top() + frame.bottom() +
                             2 * int(m_script->document()->documentMargin()));
}

void AutomationEditor::updateScriptWarning()
{
    // An empty list has no script, so the warning is hidden then.
    const bool script = std::any_of(m_automation.actions.begin(), m_automation.actions.end(),
                                    [](const AutomationAction &action) { return action.isScript(); });
    m_warning->setVisible(script);
}

// The one place that announces an edit. Callers update m_automation first, since the signal
// carries the copy as it is at that moment.
void AutomationEditor::commit()
{
    emit changed(m_automation);
}

void AutomationEditor::showRunning()
{
    m_results->setText(QStringLiteral("Running \u201C%1\u201D\u2026").arg(m_automation.name.toHtmlEscaped()));
    m_results->show();
}

// Replaces whatever the results label showed with a heading and one line per step, a cross with
// the reason for a failed step and a tick for the others.
void AutomationEditor::showRunReport(const AutomationRunReport &report)
{
    QStringList lines;
    lines << QStringLiteral("<b>Last run of \u201C%1\u201D</b>").arg(report.automation.toHtmlEscaped());
    if (report.steps.isEmpty())
        lines << QStringLiteral("No actions to run.");
    for (const AutomationRunReport::Step &step : report.steps) {
        // Names, summaries and reasons are escaped because the label reads its text as HTML: "a <
        // b" would otherwise be taken for markup. Both values go into a single arg() call, so a
        // "%2" inside the summary is not filled in by mistake.
        if (step.failure)
            lines << QStringLiteral("\u2717 %1: %2").arg(step.summary.toHtmlEscaped(), step.failure->toHtmlEscaped());
        else
            lines << QStringLiteral("\u2713 %1").arg(step.summary.toHtmlEscaped());
    }
    // Stated outright so that the tags and the escaped characters are interpreted whatever the
    // texts contain.
    m_results->setTextFormat(Qt::RichText);
    m_results->setText(lines.join(QStringLiteral("<br>")));
    m_results->show();
}

} // namespace vorlune::app

#include "moc_AutomationEditor.cpp"
