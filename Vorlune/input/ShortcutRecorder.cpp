/*
 * A widget that records, changes or clears the combination of one named shortcut. Recording grabs
 * the keyboard; keyPressEvent() waits for a key that is not a bare modifier and passes it to
 * record(), which either refuses it with a message or stores it in GlobalShortcuts. Starting,
 * stopping and recording each finish with sync(), which redraws the button, the clear mark and the
 * message from the stored state. Since sync() reads m_recording, that flag has to be updated
 * first.
 */
#include "Vorlune/input/ShortcutRecorder.h"

#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/widgets/Palette.h"
#include "core/common/ModifierFlags.h"
#include "platform/keys/X11KeyNames.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

QString shortcutTitle(const QString &name)
{
    if (name == ShortcutName::voiceListen)
        return QStringLiteral("Listen for a desktop name");
    if (name == ShortcutName::quickSwitcher)
        return QStringLiteral("Board");
    if (name == ShortcutName::jumpBack)
        return QStringLiteral("Jump Back");
    if (name == ShortcutName::notesShow)
        return QStringLiteral("Show the note");
    if (name == ShortcutName::notesToggleDock)
        return QStringLiteral("Dock the note");
    // A name outside the fixed ones comes back unchanged; record() does not ask for those and says
    // "another desktop" instead.
    return name;
}

} // namespace

// Translates Qt's modifiers into the flags that combinations are stored with: Alt becomes option,
// and Meta, the Super key on X11, becomes command. Others, such as Qt's keypad flag, are dropped
// and so cannot make two equal combinations differ.
quint32 modifierFlagsForKeyEvent(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers held = event.modifiers();
    quint32 flags = 0;
    if (held & Qt::ShiftModifier)
        flags |= modifier::shift;
    if (held & Qt::ControlModifier)
        flags |= modifier::control;
    if (held & Qt::AltModifier)
        flags |= modifier::option;
    if (held & Qt::MetaModifier)
        flags |= modifier::command;
    return flags;
}

ShortcutRecorder::ShortcutRecorder(GlobalShortcuts &shortcuts, QString name, QWidget *parent)
    : QWidget(parent), m_shortcuts(shortcuts), m_name(std::move(name))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    m_button = new QPushButton(this);
    // As wide as its longest word ("Type a shortcut…"), so rows keep still while recording.
    m_button->setMinimumWidth(m_button->fontMetrics().horizontalAdvance(QStringLiteral("Type a shortcut\u2026")) + 24);
    // Neither button takes the focus, so key presses arrive in the recorder's own keyPressEvent().
    m_button->setFocusPolicy(Qt::NoFocus);
    m_clear = new QToolButton(this);
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setToolTip(QStringLiteral("Clear the shortcut"));
    m_clear->setAccessibleName(m_clear->toolTip());
    m_clear->setAutoRaise(true);
    m_clear->setFocusPolicy(Qt::NoFocus);
    // Recording hides the clear mark; its place stays, so the row does not shift.
    QSizePolicy keepPlace = m_clear->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_clear->setSizePolicy(keepPlace);
    row->addWidget(m_button);
    row->addWidget(m_clear);
    column->addLayout(row);
    m_refusal = new QLabel(this);
    m_refusal->setWordWrap(true);
    m_refusal->setTextFormat(Qt::PlainText);
    // Its own sheet: the dark popovers of the Board colour their labels by a sheet too.
    m_refusal->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::coral().name()));
    m_refusal->hide();
    column->addWidget(m_refusal);

    connect(m_button, &QPushButton::clicked, this, &ShortcutRecorder::startRecording);
    connect(m_clear, &QToolButton::clicked, this, [this] { record(std::nullopt); });
    connect(&shortcuts, &QObject::destroyed, this, [this] { m_button->setEnabled(false); });
    connect(&shortcuts, &GlobalShortcuts::availabilityChanged, this, &ShortcutRecorder::sync);
    sync();
}

QString ShortcutRecorder::refusal() const
{
    // isHidden() tells whether the label itself was hidden, not whether it is on screen, so a
    // refusal is returned even while the surrounding window is not shown.
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

void ShortcutRecorder::startRecording()
{
    m_recording = true;
    m_refusal->hide();
    setFocus(Qt::MouseFocusReason);
    // The whole keyboard while recording: a combination the window manager or
    // another program has bound would otherwise never reach the recorder, and
    // pressing it would seem to do nothing; held here, it is recorded and shown
    // as unavailable, with why.
    grabKeyboard();
    sync();
}

// Ends recording without touching the stored combination; Escape and a lost focus come here.
void ShortcutRecorder::stopRecording()
{
    m_recording = false;
    releaseKeyboard();
    sync();
}

void ShortcutRecorder::record(std::optional<KeyCombination> combination)
{
    // Recording ends before the checks, so a refused key also gives the keyboard back and the user
    // has to start again for another try.
    m_recording = false;
    releaseKeyboard();
    m_refusal->hide();
    if (combination) {
        const quint32 held = combination->modifiers;
        const bool functionKey = x11::isFunctionKey(combination->keysym);
        // Shift does not count, because Shift+W is ordinary typing: it is refused, while Control+W
        // passes. A function key passes without any modifier.
        if (!functionKey && !(held & (modifier::control | modifier::option | modifier::command))) {
            m_refusal->setText(QStringLiteral("Use Control, Alt or Super with that key, so typing never triggers it."));
            m_refusal->show();
            sync();
            return;
        }
        for (const QString &other : m_shortcuts.knownNames()) {
            // The recorder's own name is skipped, so recording its present combination again is no
            // conflict. A cleared name cannot match, since the combination compared here has a
            // value.
            if (other != m_name && m_shortcuts.combination(other) == combination) {
                const QString use = ShortcutName::fixed().contains(other)
                                        ? QStringLiteral("“%1”").arg(shortcutTitle(other))
                                        : QStringLiteral("another desktop");
                m_refusal->setText(QStringLiteral("Vorlune already uses %1 for %2.")
                                       .arg(GlobalShortcuts::description(*combination), use));
                m_refusal->show();
                sync();
                return;
            }
        }
    }
    // Whether another program holds the combination is not checked beforehand; it is stored all
    // the same, and sync() shows the reason if it could not be taken.
    m_shortcuts.setCombination(m_name, combination);
    sync();
}

void ShortcutRecorder::sync()
{
    const auto stored = m_shortcuts.combination(m_name);
    if (m_recording)
        m_button->setText(QStringLiteral("Type a shortcut…"));
    else if (stored)
        m_button->setText(GlobalShortcuts::description(*stored));
    else
        m_button->setText(QStringLiteral("Record Shortcut"));
    m_clear->setVisible(stored.has_value() && !m_recording);
    // A stored combination that another program holds is shown as unavailable, with
    // why, unless the refusal of what the user just pressed is showing.
    const auto reason = m_recording ? std::nullopt : m_shortcuts.unavailableReason(m_name);
    // One label carries two kinds of message, and this opening tells them apart. A notice that
    // starts with it may be replaced or hidden below; a refusal from record() stays until the next
    // recording or record() call hides it.
    const QString unavailable = QStringLiteral("This shortcut is unavailable: ");
    if (reason) {
        m_button->setText(m_shortcuts.shownDescription(m_name));
        if (m_refusal->isHidden() || m_refusal->text().startsWith(unavailable)) {
            m_refusal->setText(unavailable + *reason);
            m_refusal->show();
        }
    } else if (m_refusal->text().startsWith(unavailable)) {
        m_refusal->hide();
    }
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    if (!m_recording) {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
            startRecording();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape cancels whatever modifiers are held, so no combination with it can be recorded.
        stopRecording();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Only the bare key clears the shortcut. Control+Backspace goes on to be recorded like any
        // other key, and Shift+Backspace goes on to the checks in record().
        if (event->modifiers() == Qt::NoModifier) {
            record(std::nullopt);
            return;
        }
        break;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_AltGr:
        return; // wait for the key that goes with them
    default:
        break;
    }
    const auto keysym = x11::keysymForKeyEvent(*event);
    // A key without a keysym is ignored and recording goes on, so the user can simply press
    // another.
    if (!keysym)
        return;
    record(KeyCombination{*keysym, modifierFlagsForKeyEvent(*event)});
}

void ShortcutRecorder::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Otherwise the keyboard would stay grabbed by a recorder the user has already left.
    if (m_recording)
        stopRecording();
}

// Builds a row with the label on the left and the recorder on the right. The row has no parent, so
// the caller must place it in a layout or delete it. The recorder belongs to the row, and the
// pointer handed back through the last argument is valid only as long as the row exists.
QWidget *recorderRow(GlobalShortcuts &shortcuts, const QString &label, const QString &name,
                     ShortcutRecorder *&recorder)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, row));
    layout->addStretch(1);
    recorder = new ShortcutRecorder(shortcuts, name, row);
    layout->addWidget(recorder);
    return row;
}

} // namespace vorlune::app

#include "moc_ShortcutRecorder.cpp"
