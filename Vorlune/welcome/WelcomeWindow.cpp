/*
 * Runs the welcome tour: four stacked pages between a header and a footer, in a window of fixed
 * size. setStep() is the one place that changes page, and it brings counter, subtitle, buttons and
 * page content into line with m_step. Continue moves on through advance(), which calls finish() on
 * the last page. Every way of closing ends in closeEvent(), which records the tour as done unless
 * the application is quitting, and calls onFinish only when finish() asked for the close.
 */
#include "Vorlune/welcome/WelcomeWindow.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/welcome/CapabilitiesStep.h"
#include "Vorlune/welcome/FeaturesStep.h"
#include "Vorlune/welcome/NamingStep.h"
#include "Vorlune/welcome/SummaryStep.h"
#include "Vorlune/widgets/SymbolMark.h"
#include "Vorlune/widgets/Theme.h"
#include "Vorlune/widgets/WindowActivation.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

// Step 3 falls to the default; setStep() clamps its argument, so no step outside the range gets
// here.
QString subtitleOf(int step)
{
    switch (step) {
    case 0:
        return QStringLiteral("Name your desktops. Say where you want to go.");
    case 1:
        return QStringLiteral("Name the desktops you use most");
    case 2:
        return QStringLiteral("What Vorlune uses, and what each is for");
    default:
        return QStringLiteral("You're set");
    }
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// services is a copy of its own, and its callbacks are moved out one at a time: prepareToMap here,
// the others as their pages are made. The settings stay a reference and must outlive the window.
WelcomeWindow::WelcomeWindow(AppSettings &settings, DesktopCatalog &catalog, Services services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_settings(settings),
      m_prepareToMap(std::move(services.prepareToMap))
{
    setObjectName(QStringLiteral("welcomeWindow"));
    setWindowTitle(QStringLiteral("Welcome to Vorlune"));
    setFixedSize(windowSize);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(applicationIcon().pixmap(QSize(44, 44), devicePixelRatioF()));
    icon->setFixedSize(44, 44);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    auto *name = new QLabel(QStringLiteral("Vorlune"), this);
    Theme::scaleText(*name, 1.5, QFont::DemiBold);
    titles->addWidget(name);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("counter"));
    header->addWidget(m_counter, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(divider(this));

    m_pages = new QStackedWidget(this);
    m_features = new FeaturesStep(settings, std::move(services.boardShortcut), m_pages);
    m_naming = new NamingStep(catalog, m_pages);
    m_capabilities = new CapabilitiesStep(std::move(services.isAvailable), m_pages);
    // A page's position in the stack is its step number. setStep(), subtitleOf() and event() rely
    // on this order: 0 features, 1 naming, 2 capabilities, 3 summary.
    m_pages->addWidget(m_features);
    m_pages->addWidget(m_naming);
    m_pages->addWidget(m_capabilities);
    m_pages->addWidget(new SummaryStep(services.shortcuts, m_pages));
    column->addWidget(m_pages, 1);
    column->addWidget(divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(14, 14, 14, 14);
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_main = new QPushButton(this);
    m_main->setObjectName(QStringLiteral("mainButton"));
    m_main->setDefault(true);
    footer->addWidget(m_back);
    footer->addStretch(1);
    footer->addWidget(m_main);
    column->addLayout(footer);
    connect(m_back, &QPushButton::clicked, this, [this] { setStep(m_step - 1); });
    connect(m_main, &QPushButton::clicked, this, &WelcomeWindow::advance);
    // Escape is a plain close: the tour counts as done, but onFinish is not called.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    // Quitting closes every window first: that close must not count as the user's.
    qApp->installEventFilter(this);

    // Gives the counter, subtitle and main button their first texts; until here they are empty.
    setStep(0);
}

void WelcomeWindow::present()
{
    // Centred the first time; later it comes back where the user left it.
    if (!m_placed) {
        m_placed = true;
        // The screen under the pointer is preferred, then the primary one; with neither, the
        // window is not moved. On an area of 1920 by 1040 at the origin, the centre is (959, 519);
        // a window of 600 by 500 has its own centre at (299, 249), so it would go to (660, 270).
        if (const QScreen *screen = QGuiApplication::screenAt(QCursor::pos()) ?: QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // Read before bringForward(), because afterwards isVisible() can no longer tell whether the
    // window was already up.
    const bool shown = isVisible();
    bringForward(*this);
    // A window that cannot be minimised is one some window managers do not give the
    // keyboard as they map it (openbox when another window has it, xfwm4): it asks.
    if (!shown)
        activateOnceMapped(*this, [this] { return isVisible(); });
}

void WelcomeWindow::finish()
{
    // Set before close(), which runs closeEvent() before it returns.
    m_finishRequested = true;
    close();
}

// Out-of-range steps are clamped, so going back from step 0 stays there. The page is switched
// first and its content read after. The naming page depends on this rebuild, as it ignores catalog
// changes while hidden. The summary page has nothing to read again.
void WelcomeWindow::setStep(int step)
{
    m_step = std::clamp(step, 0, stepCount - 1);
    m_pages->setCurrentIndex(m_step);
    m_counter->setText(QString::number(m_step + 1) + QStringLiteral(" of 4"));
    m_subtitle->setText(subtitleOf(m_step));
    m_back->setVisible(m_step > 0);
    m_main->setText(m_step == stepCount - 1 ? QStringLiteral("Done") : QStringLiteral("Continue"));
    // Each step reads what it shows when it comes into view.
    if (m_step == 0)
        m_features->refresh();
    else if (m_step == 1)
        m_naming->rebuild();
    else if (m_step == 2)
        m_capabilities->refresh();
}

void WelcomeWindow::advance()
{
    if (m_step == stepCount - 1)
        finish();
    else
        setStep(m_step + 1);
}

// Installed on the application object, so it sees the quit event before the application acts on it
// and closes the windows. It only takes note: the base class returns false and the event goes on.
bool WelcomeWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit)
        m_quitting = true;
    return QWidget::eventFilter(watched, event);
}

void WelcomeWindow::closeEvent(QCloseEvent *event)
{
    if (!m_quitting)
        m_settings.setHasCompletedOnboarding(true);
    // The exchange comes first in the condition, so the request is used up even when onFinish is
    // empty. A later close by the title bar then does not count as a finish. The setting is
    // already written when onFinish runs.
    if (std::exchange(m_finishRequested, false) && onFinish)
        onFinish();
    QWidget::closeEvent(event);
}

// A default button answers Return from elsewhere only in a QDialog, and this is a plain QWidget,
// so the key is passed on to the main button by hand. A line edit lets Return through to its
// parents after committing, hence the check for the field.
void WelcomeWindow::keyPressEvent(QKeyEvent *event)
{
    // Return in a name field only commits the name.
    const bool inField = qobject_cast<QLineEdit *>(focusWidget()) != nullptr;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !inField) {
        m_main->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Qt delivers the Show event before it maps the native window, so m_prepareToMap can still set
// what the window manager reads at mapping. The capabilities are read again only while their page
// is in view; otherwise setStep() does it on arrival.
bool WelcomeWindow::event(QEvent *event)
{
    // Asked at each showing: window managers drop some hints when a window is hidden.
    if (event->type() == QEvent::Show && m_prepareToMap)
        m_prepareToMap(*this);
    // Coming back from installing or connecting something reads the capabilities again.
    if (event->type() == QEvent::WindowActivate && m_step == 2)
        m_capabilities->refresh();
    return QWidget::event(event);
}

} // namespace vorlune::app

#include "moc_WelcomeWindow.cpp"
