/*
 * Drives a running vorlune the way a person at an X desktop would, and reads back what that person
 * would see. SetUp gives the program a temporary home and remembers the state of the desktop;
 * startVorlune runs the program there; TearDown ends the processes and puts the state back.
 * Actions go out through xdotool and wmctrl, while answers come back through X properties,
 * screen-items.py on the accessibility bus, and dbus-monitor. Because those answers arrive late,
 * many methods build on waitFor, which polls a condition until it holds or time runs out.
 * m_vorlune points at the current program and m_processes owns the launched ones, so methods that
 * signal or quit it need a successful start first.
 */
#include "Journey.h"

#include "support/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>

namespace vorlune::test {

namespace {

// Root-window properties a journey may change and the fixture puts back.
constexpr const char *keptRootProperties[] = {"_NET_DESKTOP_NAMES", "_VORLUNE_DESKTOP_UUIDS", "_VORLUNE_DESKTOP_IDS"};

// A window property as Xlib returned it. For format 32 the bytes are laid out as longs, so three
// cardinals on a 64-bit machine have a count of 3 but 24 bytes.
struct RawProperty {
    Atom type = None;
    int format = 0;
    QByteArray bytes;
    unsigned long count = 0;
};

// Gives nullopt when the property does not exist or the request fails. A property that exists but
// holds nothing gives a value with empty bytes, and callers such as the tray icon search rely on
// that difference to test for mere presence.
std::optional<RawProperty> readProperty(Display *display, Window window, const char *name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is counted in 32-bit units, so 1 << 20 reads up to 4 MiB in one request and no
    // loop over the remainder is needed for the short properties read here.
    const int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False,
                                          AnyPropertyType, &type, &format, &count, &after, &data);
    std::optional<RawProperty> property;
    // A missing property still returns Success; it is the type None that tells it apart.
    if (status == Success && type != None) {
        // Xlib hands 32-bit items over as longs.
        const qsizetype itemSize = format == 32 ? qsizetype(sizeof(long)) : format / 8;
        property = RawProperty{type, format, QByteArray(reinterpret_cast<const char *>(data), qsizetype(count) * itemSize),
                               count};
    }
    // Freed outside the branch above because Xlib can hand out a buffer for a property without
    // items too.
    if (data)
        XFree(data);
    return property;
}

// Splits a NUL-separated text property into strings. With a limit, texts beyond it are dropped:
// five stored names and a limit of 3 give the first three.
QStringList textList(const std::optional<RawProperty> &property, std::optional<quint32> limit = std::nullopt)
{
    if (!property || property->format != 8)
        return {};
    QStringList texts;
    for (const QByteArray &part : property->bytes.split('\0'))
        texts.append(QString::fromUtf8(part));
    // A closing NUL ends the last text and does not start another: "a\0b\0" splits into "a", "b"
    // and an empty piece, which goes. Without the closing NUL the last piece is a real text and
    // stays.
    if (property->bytes.endsWith('\0'))
        texts.removeLast();
    if (limit && texts.size() > qsizetype(*limit))
        texts = texts.mid(0, qsizetype(*limit));
    return texts;
}

// The first item of a 32-bit property, or nullopt when it is absent, empty or of another format,
// so that callers can tell "not set" from zero.
std::optional<quint32> cardinal(Display *display, Window window, const char *name)
{
    const auto property = readProperty(display, window, name);
    if (!property || property->format != 32 || property->count < 1)
        return std::nullopt;
    // The item sits in a long, which has 64 bits on many machines. The mask keeps the 32 bits the
    // property holds, so 0xFFFFFFFF compares equal whatever the upper half carries.
    return quint32(*reinterpret_cast<const unsigned long *>(property->bytes.constData()) & 0xFFFFFFFFul);
}

// Prefers the UTF-8 title and falls back to WM_NAME, read as Latin-1. An existing but empty
// _NET_WM_NAME counts as the title and prevents the fallback.
QString windowTitle(Display *display, Window window)
{
    const auto name = readProperty(display, window, "_NET_WM_NAME");
    if (name && name->format == 8)
        return QString::fromUtf8(name->bytes);
    const auto plain = readProperty(display, window, "WM_NAME");
    return plain && plain->format == 8 ? QString::fromLatin1(plain->bytes) : QString();
}

// Recognises the program's windows by the instance part of WM_CLASS, ignoring case. A window
// without that property, or one that has gone, is not counted as its own.
bool isVorlunes(Display *display, Window window)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return false;
    const bool ours = hint.res_name && QByteArray(hint.res_name).compare("vorlune", Qt::CaseInsensitive) == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return ours;
}

// Viewable means that the window and its ancestors are mapped, so a mapped window inside a hidden
// frame is not. A window that has gone also answers false, thanks to the error handler that SetUp
// installs.
bool isViewable(Display *display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Walks the tree below `window` depth first, handing `visit` each child with its parent; the
// starting window itself is not visited. A window that vanishes during the walk makes XQueryTree
// fail, and just that branch is left out.
void forEachWindow(Display *display, Window window, const std::function<void(Window, Window)> &visit)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        visit(children[i], window);
        forEachWindow(display, children[i], visit);
    }
    if (children)
        XFree(children);
}

// The folder is compiled in, so the helper script is found whatever directory the test runs from.
QString journeysFolder()
{
    return QStringLiteral(VORLUNE_JOURNEYS_DIR);
}

} // namespace

// Runs a command to its end and blocks meanwhile. The command needs at least the program's name.
// On a timeout the child is killed and what it had printed is dropped, so the caller sees the same
// empty bytes as from a command that printed nothing; the exit code is not reported.
QByteArray output(const QStringList &command, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(command.front(), command.mid(1));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    return process.readAllStandardOutput();
}

// Returns once the script says it is ready, so that text inserted afterwards is heard. If another
// line comes first, or none within 30 seconds, m_listening stays false.
InsertionsHeard::InsertionsHeard()
{
    m_reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_reader.start("/usr/bin/python3", {journeysFolder() + "/screen-items.py", "--insertions"});
    m_listening = m_reader.waitForReadyRead(30'000) && m_reader.readLine().trimmed() == "ready";
}

// Takes in the lines that have arrived, without waiting for more, and returns the largest number
// heard since construction. A line that is no number counts as 0 and so cannot raise the result
// above what an earlier line gave.
qsizetype InsertionsHeard::farthest()
{
    // Both conditions are needed: when three lines arrive together, waitForReadyRead reports them
    // once, and canReadLine then keeps the loop going for the other two. A line still incomplete
    // stays in the buffer for the next call.
    while (m_reader.waitForReadyRead(0) || m_reader.canReadLine()) {
        if (!m_reader.canReadLine())
            continue;
        m_farthest = std::max(m_farthest, qsizetype(m_reader.readLine().trimmed().toLongLong()));
    }
    return m_farthest;
}

// Checks the condition at least once, even with a timeout of 0. The timeout bounds when a new
// round may begin, not the condition itself: one that takes seconds can run past it. Conditions
// may have side effects, as in repeatUntil, and run once more after the deadline.
bool Journey::waitFor(const std::function<bool()> &condition, int timeoutMs, int longestPollMs)
{
    // Most conditions read the screen as a screen reader does, which costs the
    // program, the bus and the reader real work. Look again soon at first, then
    // less often: a long wait on a busy machine must not itself keep it busy.
    QElapsedTimer timer;
    timer.start();
    int pollMs = 20;
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        // processEvents returns as soon as nothing is pending, so the sleep is what makes the
        // pause; without it the loop would spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
        QThread::msleep(pollMs);
        // The pauses grow by half: 20, 30, 45, 67, 100 ms and on up to longestPollMs.
        pollMs = std::min(pollMs * 3 / 2, longestPollMs);
    }
    // One last look, for a condition that came true during the final pause.
    return condition();
}

// Prepares the surroundings but starts no vorlune, so a journey can still change the environment,
// the preferences or the desktops before it does.
void Journey::SetUp()
{
    // googletest runs TearDown after a skipped SetUp as well, which is why TearDown makes the same
    // check.
    if (!desktop.isOpen())
        GTEST_SKIP() << "no X display: run the journeys through scripts/test";
    // Windows come and go while a journey walks them: one gone meanwhile
    // answers BadWindow, which Xlib's default handler would make fatal.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    ASSERT_TRUE(m_home.isValid());
    // Read before a journey changes anything, since TearDown returns to these values.
    m_startCount = numberOfDesktops().value_or(1);
    m_startCurrent = currentDesktop().value_or(0);

    for (const char *folder : {"data", "config", "cache", "runtime"})
        ASSERT_TRUE(QDir(m_home.path()).mkpath(QString::fromLatin1(folder)));
    // The runtime directory must belong to its user alone, with access for nobody else (mode
    // 0700), as the XDG specification asks.
    QFile::setPermissions(m_home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner);
    // A copy of the test's own environment, so that DISPLAY and the session bus address carry over
    // while the home and XDG folders are redirected below.
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", m_home.path());
    environment.insert("XDG_DATA_HOME", m_home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    environment.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
    // Vorlune's windows and menus are read as a screen reader reads them.
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    environment.insert("QT_ACCESSIBILITY", "1");
    // A returning user: the welcome window of a first start would take the keyboard.
    // A journey of the first start removes this file.
    ASSERT_TRUE(QDir(m_home.path()).mkpath("config/Vorlune"));
    // The file object closes at the end of SetUp, which writes out its buffer before the journey's
    // body can start the program.
    QFile preferences(configPath("preferences.json"));
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write(R"({"onboarding.completed": true})");

    // Every notification sent on the session bus from now on.
    m_monitor = std::make_unique<QProcess>();
    // Standard output stays apart from diagnostics, because notifications() parses it line by
    // line.
    m_monitor->setProcessChannelMode(QProcess::SeparateChannels);
    m_monitor->setStandardErrorFile(QProcess::nullDevice());
    m_monitor->start("dbus-monitor", {"--session", "type='method_call',interface='org.freedesktop.Notifications',"
                                                   "member='Notify'"});
    m_monitor->waitForStarted(5000);

    // What the fixture puts back afterwards.
    for (const char *name : keptRootProperties) {
        const auto property = readProperty(desktop.display(), DefaultRootWindow(desktop.display()), name);
        // Base64 keeps the NUL bytes between names intact inside a QString. An empty string marks
        // a property that was absent, and TearDown deletes the property in that case. The entries
        // keep the order of keptRootProperties, as TearDown finds them by index.
        m_keptProperties.append(property ? QString::fromLatin1(property->bytes.toBase64()) : QString());
    }
}

// The order matters: first the processes end, so that they cannot write the desktop properties any
// more, then an open grab is dismissed, then the desktops are restored, and the properties go back
// last, after the change in the number of desktops.
void Journey::TearDown()
{
    if (!desktop.isOpen())
        return;
    for (QProcess *process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            // Asks first and kills only after five seconds, so the program has a chance to end in
            // its own way.
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
        delete process;
    }
    m_processes.clear();
    // It pointed at one of the processes just deleted.
    m_vorlune = nullptr;
    if (m_screenReader) {
        m_screenReader->kill();
        m_screenReader->waitForFinished(3000);
        m_screenReader.reset();
    }
    if (m_monitor && m_monitor->state() != QProcess::NotRunning) {
        m_monitor->kill();
        m_monitor->waitForFinished(3000);
    }

    // Close what the program left open (a menu that grabbed the pointer).
    run({"xdotool", "key", "--clearmodifiers", "Escape"});
    setDesktops(int(m_startCount), int(m_startCurrent));
    Display *display = desktop.display();
    const Window root = DefaultRootWindow(display);
    for (qsizetype i = 0; i < qsizetype(std::size(keptRootProperties)); ++i) {
        const Atom atom = XInternAtom(display, keptRootProperties[i], False);
        // Only the bytes were kept, so the type and format come from the property as it stands
        // now.
        const auto current = readProperty(display, root, keptRootProperties[i]);
        const QByteArray before = QByteArray::fromBase64(m_keptProperties.value(i).toLatin1());
        if (m_keptProperties.value(i).isEmpty()) {
            XDeleteProperty(display, root, atom);
        } else if (current) {
            // XChangeProperty wants a number of items, not of bytes: for format 32, 24 bytes of
            // 8-byte longs are 3 items, while for format 8 the two numbers are equal.
            XChangeProperty(display, root, atom, current->type, current->format, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(before.constData()),
                            int(current->format == 32 ? before.size() / qsizetype(sizeof(long))
                                                      : before.size() / (current->format / 8)));
        }
    }
    // Waits until the server has handled the requests, so the next journey reads the restored
    // properties.
    XSync(display, False);
}

// --- The program -----------------------------------------------------------

QProcess *Journey::launchVorlune(const QStringList &arguments)
{
    // The fixture owns the process until TearDown deletes it; callers get a pointer they must not
    // delete. The process is returned even if it failed to start, so callers have to look at its
    // state().
    auto *process = new QProcess;
    m_processes.append(process);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    // Started from the user's home, as a session starts it.
    process->setWorkingDirectory(m_home.path());
    // A test program that ends abruptly takes its vorlune along, so the next journey
    // meets no second tray icon and no keys still held.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // A launcher is a command put before the program: {"nice", "-n", "5"} runs nice -n 5, then the
    // binary, then the arguments. The process returned is then the launcher's, and signals sent to
    // its process id go there.
    if (launcher.isEmpty())
        process->start(QStringLiteral(VORLUNE_BINARY), arguments);
    else
        process->start(launcher.first(), launcher.mid(1) + QStringList{QStringLiteral(VORLUNE_BINARY)} + arguments);
    process->waitForStarted(10'000);
    return process;
}

::testing::AssertionResult Journey::startOnDesktops(int count, int current)
{
    if (auto set = setDesktops(count, current); !set)
        return set;
    return startVorlune();
}

// The identities of the desktops in order, or an empty list when the start failed or their number
// is not `count`, so the caller needs one check before indexing into it.
QStringList Journey::startWithDesktops(int count, int current)
{
    if (!startOnDesktops(count, current))
        return {};
    const QStringList uuids = desktopUuids();
    return uuids.size() == count ? uuids : QStringList();
}

// Runs the program just long enough for the desktops to get their identities, and stops it again.
// This lets a journey prepare stored data for known identities before the start it is about. A
// failed start skips the stop, and either failure gives an empty list.
QStringList Journey::identifyDesktops(int count, int current)
{
    const QStringList uuids = startWithDesktops(count, current);
    return !uuids.isEmpty() && stopVorlune() ? uuids : QStringList();
}

::testing::AssertionResult Journey::acknowledgeAlert(const QString &heading, const QString &detail)
{
    // Waits for the heading only: once that shows, the alert is up, and the detail is looked for a
    // single time.
    if (!waitForText(heading, 20'000))
        return ::testing::AssertionFailure() << "no alert \"" << heading.toStdString() << "\"";
    if (!showsText(detail))
        return ::testing::AssertionFailure() << "the alert does not say \"" << detail.toStdString() << "\"";
    return clickItem("OK", "push button");
}

::testing::AssertionResult Journey::startFirstTime()
{
    if (auto desktops = setDesktops(3, 0); !desktops)
        return desktops;
    // Removes the file SetUp wrote so that the program finds no finished onboarding. QFile::remove
    // fails on a missing file, so this expects the file still in place.
    if (!QFile::remove(configPath("preferences.json")))
        return ::testing::AssertionFailure() << "the preferences of an earlier start could not be removed";
    if (auto started = startVorlune(); !started)
        return started;
    if (!waitForWindow(welcomeTitle))
        return ::testing::AssertionFailure() << "no welcome window at the first start";
    if (!waitForItemNamed("Continue"))
        return ::testing::AssertionFailure() << "the welcome window offers no Continue";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::startWithTheLongestNameCard()
{
    return startWithPreferences(R"({"switchOverlay.duration": 3.0})");
}

::testing::AssertionResult Journey::startWithPreferences(const QByteArray &preferences)
{
    // Replaces the whole preferences file instead of merging into it: what is not passed here is
    // gone, apart from the onboarding key added below. Bytes that are no JSON object count as an
    // empty one.
    QDir().mkpath(configPath());
    QFile file(configPath(QStringLiteral("preferences.json")));
    if (!file.open(QIODevice::WriteOnly))
        return ::testing::AssertionFailure() << "cannot write the preferences";
    // The welcome window would cover the windows a journey works with.
    QJsonObject values = QJsonDocument::fromJson(preferences).object();
    // A journey that passes the key itself keeps its own value, so it can ask for the welcome
    // window with false.
    if (!values.contains(QStringLiteral("onboarding.completed")))
        values.insert(QStringLiteral("onboarding.completed"), true);
    file.write(QJsonDocument(values).toJson());
    // Closed before the start, because the program must find the buffered bytes on disk.
    file.close();
    return startVorlune();
}

::testing::AssertionResult Journey::startVorlune()
{
    // Returns once the program is usable: the icon is docked, the desktops have identities, and
    // the icon's picture has changed or had its time. Each wait also ends when the process does,
    // so a crash at start is reported at once and not after 30 seconds.
    QProcess *process = launchVorlune();
    if (process->state() != QProcess::Running)
        return ::testing::AssertionFailure() << "vorlune did not start";
    // Remembered before the waits, so that a journey can still signal the program when a later
    // stage fails.
    m_vorlune = process;
    // Looked for closely: the picture it docks with is read at once, before the
    // program replaces it with the current desktop's.
    if (!waitFor([&] { return trayIconEmbedded() || process->state() != QProcess::Running; }, 30'000, 20))
        return ::testing::AssertionFailure() << "no tray icon of vorlune appeared in the panel";
    // The wait above is also satisfied by the process ending, so the two outcomes are told apart
    // here.
    if (process->state() != QProcess::Running)
        return ::testing::AssertionFailure() << "vorlune ended at start with code " << process->exitCode();
    // The icon docks first, with the program's own picture; the desktops take their
    // identities as the rest starts, and the icon shows the current desktop once the
    // program has started, as a user sees it.
    const QByteArray docked = trayIconPixels();
    // The program has finished naming the desktops when the root window lists as many identities
    // as there are desktops, for example 5 for 5.
    const bool identified = waitFor(
        [&] {
            return qsizetype(numberOfDesktops().value_or(0)) == desktopUuids().size()
                || process->state() != QProcess::Running;
        },
        30'000);
    if (process->state() != QProcess::Running)
        return ::testing::AssertionFailure() << "vorlune ended at start with code " << process->exitCode();
    if (!identified)
        return ::testing::AssertionFailure() << "the desktops were not given their identities: "
                                           << desktopUuids().size() << " for " << numberOfDesktops().value_or(0)
                                           << " desktops";
    // The result is deliberately not an error: a picture that stays the same costs the full wait,
    // but the start still counts as successful.
    waitFor([&] { return trayIconPixels() != docked || process->state() != QProcess::Running; }, 30'000);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::stopVorlune()
{
    return endVorlune(SIGTERM);
}

::testing::AssertionResult Journey::quitFromTray()
{
    if (auto picked = pickFromTrayMenu({"Quit Vorlune"}); !picked)
        return picked;
    // m_vorlune stays set after this, with a process that is no longer running; endVorlune would
    // then report that vorlune is not running, and the next startVorlune replaces the pointer.
    if (!m_vorlune->waitForFinished(endingMs))
        return ::testing::AssertionFailure() << "vorlune did not end after Quit";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::endVorlune(int signal, int withinMs)
{
    // Succeeds only if the signal itself ended the program. For SIGTERM, which is 15, that means a
    // CrashExit with code 15; a program that catches the signal and exits with code 0 makes this
    // fail.
    if (!m_vorlune || m_vorlune->state() != QProcess::Running)
        return ::testing::AssertionFailure() << "vorlune is not running";
    ::kill(pid_t(m_vorlune->processId()), signal);
    if (!m_vorlune->waitForFinished(withinMs))
        return ::testing::AssertionFailure() << "vorlune did not end within " << withinMs / 1000
                                           << " seconds of signal " << signal;
    // QProcess gives the signal that ended a process as its exit code.
    if (m_vorlune->exitStatus() != QProcess::CrashExit || m_vorlune->exitCode() != signal)
        return ::testing::AssertionFailure() << "vorlune ended with "
                                           << (m_vorlune->exitStatus() == QProcess::CrashExit ? "signal " : "code ")
                                           << m_vorlune->exitCode() << ", not by signal " << signal;
    // Only the pointer is dropped; m_processes still owns the process and TearDown deletes it.
    m_vorlune = nullptr;
    // The next start must not find the old icon.
    if (!waitFor([&] { return !trayIconEmbedded(); }))
        return ::testing::AssertionFailure() << "the tray icon stayed after the program ended";
    return ::testing::AssertionSuccess();
}

// Tells the icon from the program's other windows by several signs together: its parent is not the
// root, it carries _XEMBED_INFO, it lacks the WM_STATE that a window manager sets on windows it
// manages, and it is viewable.
std::optional<quint32> Journey::trayIconWindow() const
{
    // Vorlune's tray icon is an XEmbed client that the tray host reparented.
    Display *display = desktop.display();
    const Window root = DefaultRootWindow(display);
    std::optional<quint32> found;
    forEachWindow(display, root, [&](Window window, Window parent) {
        // The walk cannot be stopped early, so once a window is found the remaining visits return
        // at once and the first match stands.
        if (found || parent == root || !isVorlunes(display, window))
            return;
        if (readProperty(display, window, "_XEMBED_INFO") && !readProperty(display, window, "WM_STATE")
            && isViewable(display, window))
            found = quint32(window);
    });
    return found;
}

bool Journey::trayIconEmbedded() const
{
    return trayIconWindow().has_value();
}

// Raw pixel values, meant for comparing two looks at the icon rather than for decoding. The result
// is empty when there is no icon or its picture cannot be read, which compares as different from a
// real picture.
QByteArray Journey::trayIconPixels() const
{
    const auto icon = trayIconWindow();
    if (!icon)
        return {};
    Display *display = desktop.display();
    const QRect box = windowGeometry(*icon);
    XImage *image = XGetImage(display, *icon, 0, 0, box.width(), box.height(), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QByteArray pixels;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.append(reinterpret_cast<const char *>(&pixel), sizeof pixel);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// --- What a user does ---------------------------------------------------------

void Journey::key(const QString &keys)
{
    // A space separates key presses and a plus joins a chord: "Up Return" presses two keys in
    // turn, "ctrl+alt+space" presses one combination. The text is split because xdotool expects
    // each press as an argument of its own.
    run(QStringList{"xdotool", "key", "--clearmodifiers", "--delay", "40"} + keys.split(u' ', Qt::SkipEmptyParts));
}

void Journey::type(const QString &text)
{
    // Goes to whatever window has the keyboard, so callers must first make sure that the right one
    // does.
    run({"xdotool", "type", "--clearmodifiers", "--delay", "40", text});
}

void Journey::mouseMove(QPoint point)
{
    // xdotool's --sync waits for the pointer to leave where it is: never when it
    // is already at the point.
    Display *display = desktop.display();
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask)
        && QPoint(x, y) == point)
        return;
    run({"xdotool", "mousemove", "--sync", QString::number(point.x()), QString::number(point.y())});
}

void Journey::click(int button)
{
    run({"xdotool", "click", QString::number(button)});
}

void Journey::clickAt(QPoint point, int button)
{
    mouseMove(point);
    click(button);
}

void Journey::drag(QPoint from, QPoint to)
{
    // Moves in small steps because a program recognises a drag by the motion between press and
    // release; a single jump could be missed.
    mouseMove(from);
    run({"xdotool", "mousedown", "1"});
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target. From (0, 0)
        // to (120, 60) the points are (10, 5), (20, 10) and so on to (120, 60).
        const QPoint step = from + (to - from) * i / steps;
        // Without --sync: in a short drag two steps can round to the same point, and xdotool would
        // wait for a movement that does not come.
        run({"xdotool", "mousemove", QString::number(step.x()), QString::number(step.y())});
        QThread::msleep(30);
    }
    // Let the program see the pointer resting over the target before the release.
    waitFor([] { return false; }, 300);
    run({"xdotool", "mouseup", "1"});
}

void Journey::moveBy(int dx, int dy)
{
    // The -- ends the options, so a negative offset such as -5 is not taken for one.
    output({"xdotool", "mousemove_relative", "--", QString::number(dx), QString::number(dy)});
}

// On success it returns with the button and Alt still held down, so that the caller can go on with
// the drag, and the caller has to release both. When an attempt fails they are released here.
bool Journey::dragTitleBarWithAltUntil(quint32 window, const std::function<bool()> &offered)
{
    bool done = false;
    for (int attempt = 0; attempt < 3 && !done; ++attempt) {
        const QRect client = windowGeometry(window);
        // A point above the client area, where the frame's title bar is. It is worked out anew for
        // each attempt, because the failed drag before it may have moved the window.
        mouseMove(QPoint(client.left() + 100, client.top() - 8));
        output({"xdotool", "keydown", "alt", "mousedown", "1"});
        for (int step = 0; step < 40 && !done; ++step) {
            // At most 40 steps of 2 pixels, so the window travels no more than 80 pixels in an
            // attempt.
            moveBy(0, 2);
            done = waitFor(offered, 150);
        }
        // Letting go would take away an offer that comes slowly.
        if (!done)
            done = waitFor(offered, 15'000);
        if (!done) {
            output({"xdotool", "mouseup", "1", "keyup", "alt"});
            // Lets an offer that came too late disappear, since the next attempt would otherwise
            // take it for its own.
            waitFor([&] { return !offered(); }, 1000);
        }
    }
    return done;
}

// Each act gets 20 seconds to be answered before the next, so that a slow answer to something that
// toggles is not undone by a hasty repeat. With no answer, acts come at about 0, 20 and 40
// seconds, and once more in waitFor's last look.
bool Journey::repeatUntil(const std::function<void()> &act, const std::function<bool()> &answered)
{
    return waitFor(
        [&] {
            act();
            return waitFor(answered, 20'000);
        },
        60'000);
}

::testing::AssertionResult Journey::openBoard(const QString &keys)
{
    // Two stages: the shortcut is repeated until the Board's window exists, and then its contents
    // must reach the accessibility bus, since the window can show before a screen reader can read
    // it.
    const QString title = QStringLiteral("Vorlune Board");
    if (!repeatUntil([&] { key(keys); }, [&] { return !vorluneWindows(title).isEmpty(); }))
        return ::testing::AssertionFailure() << keys.toStdString() << " did not open the Board";
    if (!waitForItemNamed(title))
        return ::testing::AssertionFailure() << keys.toStdString() << " showed the Board's window, but the screen reader "
                                           << (vorluneWindows(title).isEmpty() ? "did not read it before it went"
                                                                               : "does not read it");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::clickTrayIcon(int button)
{
    const auto icon = trayIconWindow();
    if (!icon)
        return ::testing::AssertionFailure() << "vorlune's tray icon is not in the panel";
    // The position is read for each click, as the panel may have moved the icon since the last
    // one.
    clickAt(windowGeometry(*icon).center(), button);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::openTrayMenu()
{
    if (auto clicked = clickTrayIcon(); !clicked)
        return clicked;
    // The menu counts as open once the screen reader lists at least one item, so callers can read
    // it right away.
    if (!waitFor([&] { return !menuItems().isEmpty(); }))
        return ::testing::AssertionFailure() << "the tray menu did not open";
    return ::testing::AssertionSuccess();
}

std::optional<quint32> Journey::openMenuWindow(const QList<ScreenItem> &items) const
{
    // A menu is a window of its own over everything, outside the window manager: the
    // smallest such window of Vorlune's that holds the menu's first item.
    if (items.isEmpty())
        return std::nullopt;
    Display *display = desktop.display();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::optional<quint32> menu;
    qint64 menuArea = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            // Skips windows that have gone or are hidden, those the window manager handles (no
            // override_redirect), and those of other programs.
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable
                || !attributes.override_redirect || !isVorlunes(display, children[i]))
                continue;
            const QRect area(attributes.x, attributes.y, attributes.width, attributes.height);
            const qint64 size = qint64(area.width()) * area.height();
            // Of two windows over the same item, a 200 by 300 menu (60000) wins against an overlay
            // of 800 by 600 (480000).
            if (area.contains(items.front().rect.center()) && (!menu || size < menuArea)) {
                menu = quint32(children[i]);
                menuArea = size;
            }
        }
        if (children)
            XFree(children);
    }
    return menu;
}

::testing::AssertionResult Journey::closeMenu()
{
    // The menu's window is found before Escape is pressed, because its items cannot be read any
    // more afterwards. The wait then follows that one window, which works whether the program
    // hides or destroys it.
    const QList<ScreenItem> items = menuItems();
    if (items.isEmpty())
        return ::testing::AssertionFailure() << "no menu is open";
    const std::optional<quint32> menu = openMenuWindow(items);
    if (!menu)
        return ::testing::AssertionFailure() << "the open menu has no window of its own";
    key("Escape");
    if (!waitFor([&] { return !isViewable(desktop.display(), *menu); }))
        return ::testing::AssertionFailure() << "Escape did not close the menu";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::chooseFromMenu(const QString &name)
{
    // Expects a menu that is already open and reads it once. The name is compared as a prefix
    // after trimming, and the first match is taken.
    const QList<ScreenItem> items = menuItems();
    const auto item = std::find_if(items.begin(), items.end(),
                                   [&](const ScreenItem &each) { return each.name.trimmed().startsWith(name); });
    if (item == items.end())
        return ::testing::AssertionFailure() << "the menu shows no item \"" << name.toStdString() << "\"";
    const std::optional<quint32> menu = openMenuWindow(items);
    if (!menu)
        return ::testing::AssertionFailure() << "the open menu has no window of its own";
    // The window was looked up before this click, so that its closing can be watched even though
    // the items vanish.
    clickAt(item->rect.center());
    if (!waitFor([&] { return !isViewable(desktop.display(), *menu); }))
        return ::testing::AssertionFailure() << "the click did not close the menu";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::pickFromTrayMenu(const QStringList &path)
{
    // Follows a path through submenus: {"Desktop 2", "Name"} clicks the first entry and then waits
    // for the second to appear in what opened. Success means that the last item was clicked; what
    // the click brings about is for the caller to wait for.
    if (auto opened = openTrayMenu(); !opened)
        return opened;
    for (const QString &step : path) {
        std::optional<ScreenItem> item;
        waitFor([&] {
            // Read through menuChoices, so that a heading repeating an entry's name is not clicked
            // in its place.
            for (const ScreenItem &candidate : menuChoices()) {
                if (candidate.name.trimmed().startsWith(step)) {
                    item = candidate;
                    return true;
                }
            }
            return false;
        });
        if (!item)
            return ::testing::AssertionFailure() << "the menu shows no item \"" << step.toStdString() << "\"";
        clickAt(item->rect.center());
    }
    return ::testing::AssertionSuccess();
}

namespace {

// Waits on `watch`, which selected the root window's structure changes, for the
// window manager to take a window titled `title` into a frame of its own: it maps
// the window right after.
bool waitForFraming(Display *watch, const QString &title)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30'000) {
        // XNextEvent would block without a limit, so an empty queue is waited on with poll, in
        // pieces of 100 ms that let the deadline be checked.
        if (XPending(watch) == 0) {
            pollfd connection{ConnectionNumber(watch), POLLIN, 0};
            poll(&connection, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(watch, &event);
        // A reparenting to the root is a window leaving its frame, the opposite of what is
        // awaited.
        if (event.type != ReparentNotify || event.xreparent.parent == DefaultRootWindow(watch))
            continue;
        char *name = nullptr;
        // Reads WM_NAME. It can be missing, and then name stays null and the event is passed over.
        if (XFetchName(watch, event.xreparent.window, &name) && name) {
            const bool found = QString::fromUtf8(name) == title;
            XFree(name);
            if (found)
                return true;
        }
    }
    return false;
}

} // namespace

::testing::AssertionResult Journey::switchWhileOpeningHolds(const QStringList &path, const QString &title, int index,
                                                           bool waitsForAnswer)
{
    // A connection of its own, so that its event queue holds only what is selected here and the
    // fixture's connection is not disturbed.
    LiveDesktop watch;
    if (!watch.isOpen())
        return ::testing::AssertionFailure() << "no connection to the test desktop";
    // Selected, and synchronised with the server, before the menu is used: a window framed in the
    // meantime would otherwise go unnoticed.
    XSelectInput(watch.display(), DefaultRootWindow(watch.display()), SubstructureNotifyMask);
    XSync(watch.display(), False);
    if (auto picked = pickFromTrayMenu(path); !picked)
        return picked;
    if (!waitForFraming(watch.display(), title))
        return ::testing::AssertionFailure() << "the window \"" << title.toStdString() << "\" did not open";
    // Only a window that waits for an answer is needed later, to see whether it comes back;
    // without one `window` stays empty and the tray menu serves as the sign of life.
    const auto window = waitsForAnswer ? waitForWindow(title) : std::nullopt;
    if (waitsForAnswer && !window)
        return ::testing::AssertionFailure() << "the window \"" << title.toStdString() << "\" does not show";
    // The program is stopped while the desktop changes, so it cannot react to its opening window
    // and the switch in between; it meets both together when it goes on.
    const pid_t pid = pid_t(vorlune()->processId());
    ::kill(pid, SIGSTOP);
    // The result is kept and not returned at once, because the program has to be continued whether
    // the switch worked or not.
    const ::testing::AssertionResult switched = switchTo(index);
    ::kill(pid, SIGCONT);
    if (!switched)
        return switched;
    // Once Vorlune answers a click on its tray icon, it has handled all it was sent while
    // held: its menu opens, or the question that waits comes back.
    if (window) {
        if (auto clicked = clickTrayIcon(); !clicked)
            return clicked;
        if (auto back = isBack(*window); !back)
            return back;
    } else {
        if (auto opened = openTrayMenu(); !opened)
            return opened;
        if (auto closed = closeMenu(); !closed)
            return closed;
    }
    // A wait for something that must not happen: the program gets 2 seconds to pull the user to
    // another desktop, and success is the wait running out. In the message, 99 marks a desktop
    // that could not be read.
    if (waitFor([&] { return currentDesktop() != quint32(index); }, 2000))
        return ::testing::AssertionFailure() << "desktop " << currentDesktop().value_or(99)
                                           << " is shown instead of the one switched to";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::nameFromTrayMenu(int number, const QString &name)
{
    // Counts from 1, as the menu does, unlike the indexes of switchTo. The local name hides the
    // member `desktop` within this method.
    const QString desktop = QStringLiteral("Desktop %1").arg(number);
    if (auto picked = pickFromTrayMenu({desktop, "Name"}); !picked)
        return picked;
    const QString title = "Name " + desktop;
    if (!waitForWindow(title))
        return ::testing::AssertionFailure() << "no naming dialog";
    // Typed without a click first, so this relies on the dialog giving its field the keyboard when
    // it opens.
    type(name);
    key("Return");
    if (!waitForNoWindow(title))
        return ::testing::AssertionFailure() << "the naming dialog stayed open";
    return ::testing::AssertionSuccess();
}

std::optional<quint32> Journey::openSettings()
{
    if (!pickFromTrayMenu({"Settings"}))
        return std::nullopt;
    return waitForWindow("Vorlune Settings");
}

::testing::AssertionResult Journey::openSettingsPane(const QString &pane)
{
    if (!openSettings())
        return ::testing::AssertionFailure() << "the settings window did not open from the tray menu";
    return clickItem(pane);
}

::testing::AssertionResult Journey::addAutomationFor(const QString &name)
{
    if (auto opened = openSettingsPane("Automations"); !opened)
        return opened;
    // The order matters: the entry called `name` is selected first, and the button is pressed for
    // it.
    for (const QString &item : {name, QStringLiteral("Add automation")}) {
        if (auto clicked = clickItem(item); !clicked)
            return clicked;
    }
    if (!waitForText("New automation"))
        return ::testing::AssertionFailure() << "the automation editor did not open";
    return ::testing::AssertionSuccess();
}

std::optional<quint32> Journey::openExportDialog()
{
    if (!clickItem("Export CSV"))
        return std::nullopt;
    // Reading the open menu highlights its first item; Up from there wraps to the last, Save…
    QList<ScreenItem> items;
    // The keys below are sent only if the last entry is the Save one, as they would choose some
    // other entry otherwise.
    if (!waitFor([&] { return !(items = menuItems()).isEmpty(); }) || !items.last().name.startsWith("Save"))
        return std::nullopt;
    key("Up Return");
    return waitForWindow("Export tracked time");
}

::testing::AssertionResult Journey::clickItem(const QString &name, const QString &role)
{
    // Waits for the item and clicks its centre. The name is compared as a prefix, so "Delete" also
    // finds "Delete 2 Desktops"; pass the role or a longer name when that is ambiguous.
    const auto item = waitForItemNamed(name, role);
    if (!item)
        return ::testing::AssertionFailure() << "vorlune shows nothing named \"" << name.toStdString() << "\"";
    clickAt(item->rect.center() + windowDrift(item->rect.center()));
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::actOnItem(const QString &name, const QString &action)
{
    // Performs the action over the accessibility bus, without pointer or keyboard. It is repeated
    // until the script prints "done", so an item that appears late is still reached.
    const bool done = waitFor([&] {
        return output({"/usr/bin/python3", journeysFolder() + "/screen-items.py", "--act", name, action}, 30'000)
                   .trimmed() == "done";
    });
    if (!done)
        return ::testing::AssertionFailure() << "a screen reader could not "
                                             << (action.isEmpty() ? "act on" : action.toStdString()) << " \""
                                             << name.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::putCaretAt(int offset)
{
    const bool done = waitFor([&] {
        return output({"/usr/bin/python3", journeysFolder() + "/screen-items.py", "--caret", QString::number(offset)},
                      30'000)
                   .trimmed()
            == "done";
    });
    if (!done)
        return ::testing::AssertionFailure() << "a screen reader could not put the caret at " << offset;
    return ::testing::AssertionSuccess();
}

QPoint Journey::windowDrift(QPoint point) const
{
    // The accessibility bus gives places as the program believes them. icewm moves a
    // framed window (a dialog) without telling the program, which then believes it
    // some pixels away from where it stands: a user clicks where it is seen.
    for (const ScreenItem &toplevel : screenItems()) {
        // Finds the program's own idea of the window around the point, which is then matched with
        // a real one.
        if (toplevel.role != QLatin1String("toplevel") || !toplevel.rect.contains(point))
            continue;
        for (quint32 window : vorluneWindows()) {
            const QRect real = windowGeometry(window);
            // Matched by size, because the places are what disagree. If the program believes a
            // dialog at (100, 100) and it stands at (104, 122), the drift is (4, 22), which the
            // caller adds to its click.
            if (real.size() == toplevel.rect.size())
                return real.topLeft() - toplevel.rect.topLeft();
        }
    }
    // Without a match the drift is zero and the click goes where the program says.
    return {};
}

// --- What a user sees ---------------------------------------------------------

namespace {

// One item a line, separated by tabs: role, x, y, width, height, name and perhaps a seventh field.
// Lines with fewer than six fields are skipped, which also covers the closing "." line and the
// empty piece after the last line break.
QList<ScreenItem> parseItems(const QByteArray &text)
{
    QList<ScreenItem> items;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 6)
            continue;
        ScreenItem item;
        item.role = QString::fromUtf8(fields[0]);
        item.rect = QRect(fields[1].toInt(), fields[2].toInt(), fields[3].toInt(), fields[4].toInt());
        item.name = QString::fromUtf8(fields[5]);
        // Without the seventh field `checked` keeps its default, so an item that cannot be checked
        // differs from one that reads as unchecked.
        if (fields.size() > 6)
            item.checked = fields[6] == "checked";
        items.append(item);
    }
    return items;
}

} // namespace

// Asks a helper that stays running between calls, since starting an interpreter for each look
// would make the polling slow. An empty list can mean an empty screen or a reader that failed, so
// callers look repeatedly.
QList<ScreenItem> Journey::screenItems() const
{
    if (!m_screenReader || m_screenReader->state() != QProcess::Running) {
        m_screenReader = std::make_unique<QProcess>();
        m_screenReader->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_screenReader->start("/usr/bin/python3", {journeysFolder() + "/screen-items.py", "--serve"});
        m_screenReader->waitForStarted(10'000);
    }
    // As long as a reader of its own may take: ten seconds.
    QByteArray text;
    QElapsedTimer timer;
    timer.start();
    // The helper answers each line sent to it with the items and then a line holding a single dot.
    m_screenReader->write("\n");
    // The second form is the whole answer when nothing is shown: the dot then has no line break
    // before it.
    while (!text.endsWith("\n.\n") && text != ".\n") {
        if (timer.elapsed() >= 10'000 || m_screenReader->state() != QProcess::Running) {
            // A reader that is late is ended and not kept, because its answer would otherwise be
            // read as the reply to the next question. The next call starts a fresh one.
            m_screenReader->kill();
            m_screenReader->waitForFinished(2000);
            m_screenReader.reset();
            return {};
        }
        m_screenReader->waitForReadyRead(100);
        text += m_screenReader->readAllStandardOutput();
    }
    return parseItems(text);
}

QList<ScreenItem> Journey::menuItems() const
{
    // Beyond the seconds the reader gives a menu to answer, it may take some to start.
    return parseItems(output({"/usr/bin/python3", journeysFolder() + "/screen-items.py", "--menu"}, 30'000));
}

QList<ShownText> Journey::shownTexts() const
{
    const QByteArray listed = output({"/usr/bin/python3", journeysFolder() + "/screen-items.py", "--texts"}, 30'000);
    QList<ShownText> texts;
    for (const QByteArray &line : listed.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Exactly nine fields: four for the rectangle, a flag, a number and three texts. Anything
        // else, such as the empty piece after the last line break, is passed over.
        if (fields.size() != 9)
            continue;
        texts.append({QRect(fields[0].toInt(), fields[1].toInt(), fields[2].toInt(), fields[3].toInt()),
                      fields[4] == "1", fields[5].toLongLong(), QString::fromUtf8(fields[6]),
                      QString::fromUtf8(fields[7]), QString::fromUtf8(fields[8])});
    }
    return texts;
}

// The menu without its heading: if the first item's name comes again further down, the first one
// is dropped, so that a search by name finds the entry that can be chosen.
QList<ScreenItem> Journey::menuChoices() const
{
    QList<ScreenItem> items = menuItems();
    // Compares only what stands before three spaces, so "Desktop 2   Mail" and "Desktop 2" count
    // as the same name.
    const auto nameOf = [](const ScreenItem &item) { return item.name.section(QStringLiteral("   "), 0, 0).trimmed(); };
    if (!items.isEmpty() && std::any_of(items.begin() + 1, items.end(), [&](const ScreenItem &later) {
            return nameOf(later) == nameOf(items.first());
        }))
        items.removeFirst();
    return items;
}

std::optional<ScreenItem> Journey::waitForItem(const std::function<bool(const ScreenItem &)> &matches,
                                               int timeoutMs) const
{
    // Copied out of the list, which lasts only for one look at the screen. It stays empty if
    // nothing matches in time.
    std::optional<ScreenItem> found;
    waitFor(
        [&] {
            for (const ScreenItem &item : screenItems()) {
                if (matches(item)) {
                    found = item;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::optional<ScreenItem> Journey::waitForItemNamed(const QString &prefix, const QString &role, int timeoutMs) const
{
    // An empty role accepts any role; a given one must match exactly.
    return waitForItem(
        [&](const ScreenItem &item) { return item.name.startsWith(prefix) && (role.isEmpty() || item.role == role); },
        timeoutMs);
}

std::optional<quint32> Journey::windowHolding(const ScreenItem &item, int timeoutMs) const
{
    // Windows can move while they open, so the place known for the item may be out of date. After
    // each look without a window under its centre, the item is looked up again by role and name.
    ScreenItem shown = item;
    std::optional<quint32> found;
    const auto size = [&](quint32 window) {
        const QRect area = windowGeometry(window);
        return qint64(area.width()) * area.height();
    };
    waitFor(
        [&] {
            for (const quint32 window : vorluneWindows()) {
                // The smallest window wins, so a dialog lying over a larger window is preferred to
                // it.
                if (windowGeometry(window).contains(shown.rect.center()) && (!found || size(window) < size(*found)))
                    found = window;
            }
            if (found)
                return true;
            for (const ScreenItem &now : screenItems()) {
                if (now.role == item.role && now.name == item.name) {
                    shown = now;
                    break;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

// A single look, matching the text anywhere within a name, whereas waitForItemNamed compares the
// beginning.
bool Journey::showsText(const QString &text) const
{
    const QList<ScreenItem> items = screenItems();
    return std::any_of(items.begin(), items.end(), [&](const ScreenItem &item) { return item.name.contains(text); });
}

bool Journey::waitForText(const QString &text, int timeoutMs) const
{
    return waitFor([&] { return showsText(text); }, timeoutMs);
}

// For windows such as the name card and the voice panel, which vorluneWindows leaves out when the
// window manager does not handle them. The title becomes part of a regular expression, so
// characters with a meaning there would act as a pattern. Of several matches the first is taken.
std::optional<quint32> Journey::overlay(const QString &title) const
{
    const QByteArray found = output({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).trimmed();
    if (found.isEmpty())
        return std::nullopt;
    return found.split('\n').first().toUInt();
}

// Requiring WM_STATE leaves out the tray icon, menus and overlays that the window manager does not
// handle. Minimised windows and those on hidden desktops are missing too, as they are not
// viewable. The title matches anywhere; an empty one accepts any window.
QList<quint32> Journey::vorluneWindows(const QString &title) const
{
    Display *display = desktop.display();
    QList<quint32> windows;
    forEachWindow(display, DefaultRootWindow(display), [&](Window window, Window) {
        if (isVorlunes(display, window) && isViewable(display, window) && readProperty(display, window, "WM_STATE")
            && (title.isEmpty() || windowTitle(display, window).contains(title)))
            windows.append(quint32(window));
    });
    return windows;
}

std::optional<quint32> Journey::waitForWindow(const QString &title, int timeoutMs) const
{
    std::optional<quint32> found;
    waitFor(
        [&] {
            const QList<quint32> windows = vorluneWindows(title);
            if (!windows.isEmpty())
                found = windows.front();
            return found.has_value();
        },
        timeoutMs);
    return found;
}

// A window that is hidden or minimised counts as gone here, since vorluneWindows lists viewable
// ones.
bool Journey::waitForNoWindow(const QString &title, int timeoutMs) const
{
    return waitFor([&] { return vorluneWindows(title).isEmpty(); }, timeoutMs);
}

// With `owned` false it waits for the selection to have no owner at all. The owner may be any
// program, not just vorlune.
bool Journey::waitForClipboardOwner(bool owned, bool primary) const
{
    Display *display = desktop.display();
    const Atom selection = primary ? XA_PRIMARY : XInternAtom(display, "CLIPBOARD", False);
    return waitFor([&] { return (XGetSelectionOwner(display, selection) != None) == owned; }, 30'000);
}

QRect Journey::windowGeometry(quint32 window) const
{
    return rootFrame(desktop.display(), window);
}

// Compares the frames, not the windows themselves, since a window manager reparents windows and
// only the root's children share one stacking order. If either window has gone, the answer is
// false.
bool Journey::stacksAbove(quint32 window, quint32 other) const
{
    Display *display = desktop.display();
    const Window root = DefaultRootWindow(display);
    // The root's child that holds the window: its frame, or itself when it has none.
    const auto topLevel = [&](Window inner) {
        // Climbs from parent to parent: a client inside a decoration inside a frame takes two
        // steps up to the frame.
        for (;;) {
            Window rootFound = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, inner, &rootFound, &parent, &children, &count))
                return Window(0);
            if (children)
                XFree(children);
            if (parent == root || parent == 0)
                return inner;
            inner = parent;
        }
    };
    const Window upper = topLevel(window), lower = topLevel(other);
    Window rootFound = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!upper || !lower || !XQueryTree(display, root, &rootFound, &parent, &children, &count))
        return false;
    // Bottom first.
    std::optional<unsigned int> upperAt, lowerAt;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == upper)
            upperAt = i;
        if (children[i] == lower)
            lowerAt = i;
    }
    if (children)
        XFree(children);
    // XQueryTree lists children from bottom to top, so the higher index lies above. Two windows in
    // the same frame have equal indexes and give false.
    return upperAt && lowerAt && *upperAt > *lowerAt;
}

// When the window manager reports that no window is active, this can be 0 rather than nullopt, and
// no real window has that id.
std::optional<quint32> Journey::activeWindow() const
{
    const auto property = readProperty(desktop.display(), DefaultRootWindow(desktop.display()), "_NET_ACTIVE_WINDOW");
    if (!property || property->format != 32 || property->count < 1)
        return std::nullopt;
    return quint32(*reinterpret_cast<const unsigned long *>(property->bytes.constData()) & 0xFFFFFFFFul);
}

std::unique_ptr<TestWindow> Journey::windowOn(quint32 index, const QByteArray &title)
{
    TestWindow::Options options;
    options.title = title;
    return windowOn(index, options);
}

// The caller owns the window and must keep it for as long as the journey needs it. Failures are
// recorded with EXPECT, as a method that returns a value cannot use ASSERT, so the journey goes on
// after them.
std::unique_ptr<TestWindow> Journey::windowOn(quint32 index, const TestWindow::Options &options)
{
    auto window = std::make_unique<TestWindow>(desktop.display(), options);
    // wmctrl can only move a window the window manager knows, so this wait has to come before the
    // move.
    EXPECT_TRUE(window->waitUntilManaged());
    run({"wmctrl", "-i", "-r", window->hexId(), "-t", QString::number(index)});
    EXPECT_TRUE(waitFor([&] { return windowDesktop(window->id()) == index; }));
    return window;
}

std::string describe(PutAway how)
{
    switch (how) {
    case PutAway::minimised:
        return "minimised";
    case PutAway::onAnotherDesktop:
        return "on another desktop";
    case PutAway::lowered:
        return "lowered";
    }
    return {};
}

::testing::AssertionResult Journey::putAway(quint32 window, PutAway how, std::unique_ptr<TestWindow> &cover)
{
    // `cover` is filled only when the window is lowered. The caller has to hold on to it, because
    // the covering lasts as long as that window does.
    Display *display = desktop.display();
    const quint32 current = currentDesktop().value_or(0);
    switch (how) {
    case PutAway::minimised: {
        // IconicState, the value the ICCCM gives WM_STATE for a minimised window.
        constexpr quint32 iconic = 3;
        run({"xdotool", "windowminimize", QString::number(window)});
        if (!waitFor([&] { return cardinal(display, window, "WM_STATE") == iconic && !isViewable(display, window); }))
            return ::testing::AssertionFailure() << "the window manager did not minimise the window";
        break;
    }
    case PutAway::onAnotherDesktop: {
        // The next desktop, wrapping round: from 0 of three to 1, from 2 back to 0. The divisor is
        // at least two, so the result differs from the current desktop.
        const quint32 other = (current + 1) % std::max(2u, numberOfDesktops().value_or(2));
        run({"wmctrl", "-i", "-r", QStringLiteral("0x%1").arg(window, 0, 16), "-t", QString::number(other)});
        // fluxbox closes a dialog it sends away, at once or a moment after it got there.
        const auto sent = [&] {
            const auto state = cardinal(display, window, "WM_STATE");
            // Hidden alone is not enough, as a minimised window is hidden too; the desktop has to
            // match as well. For fluxbox a WM_STATE that is 0 or missing also counts, meaning that
            // the dialog was withdrawn.
            return !isViewable(display, window)
                && (windowDesktop(window) == other || (windowManager() == "fluxbox" && state.value_or(0) == 0));
        };
        if (!waitFor(sent))
            return ::testing::AssertionFailure() << "the window manager did not send the window to desktop " << other;
        break;
    }
    case PutAway::lowered: {
        TestWindow::Options options;
        options.title = "Covering window";
        // 20 pixels larger on each side, so a window of 400 by 300 gets a cover of 440 by 340 and
        // does not show at the edges.
        options.geometry = windowGeometry(window).adjusted(-20, -20, 20, 20);
        cover = windowOn(current, options);
        // Activating the cover raises it too and takes the keyboard away from the window below.
        run({"wmctrl", "-i", "-a", cover->hexId()});
        if (!waitFor([&] { return activeWindow() == cover->id(); }))
            return ::testing::AssertionFailure() << "the covering window did not take the keyboard";
        break;
    }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::isBack(quint32 window, const TestWindow *cover) const
{
    // Back means several things at the same moment: viewable, on the current desktop or on every
    // one, above the cover if there is one, and holding the keyboard. They are tested together, so
    // a state passed through on the way does not count.
    Display *display = desktop.display();
    // The value that _NET_WM_DESKTOP has for a window shown on every desktop.
    constexpr quint32 everyDesktop = 0xFFFFFFFFu;
    const auto back = [&] {
        const auto on = windowDesktop(window);
        return isViewable(display, window) && (on == currentDesktop() || on == everyDesktop)
            && (!cover || stacksAbove(window, cover->id())) && activeWindow() == window;
    };
    if (waitFor(back))
        return ::testing::AssertionSuccess();
    // Read again for the message, so it shows the state after the wait ran out. A desktop of 99
    // means that none could be read.
    const auto active = activeWindow();
    return ::testing::AssertionFailure()
        << "shown " << isViewable(display, window) << ", WM_STATE " << cardinal(display, window, "WM_STATE").value_or(0)
        << ", on desktop " << windowDesktop(window).value_or(99) << " of " << currentDesktop().value_or(99)
        << ", above the cover " << (!cover || stacksAbove(window, cover->id())) << ", active window 0x"
        << QString::number(active.value_or(0), 16).toStdString() << " for 0x"
        << QString::number(window, 16).toStdString();
}

::testing::AssertionResult Journey::comesBackOnATrayClickBeforeTheMenu(quint32 question)
{
    // With the dialog in sight a click has to open the menu as usual; this is the counterpart of
    // the rounds below, where the first click must bring the dialog back instead.
    if (auto opened = openTrayMenu(); !opened)
        return opened << " with the dialog in sight";
    if (auto closed = closeMenu(); !closed)
        return closed;
    for (const PutAway how : {PutAway::onAnotherDesktop, PutAway::minimised}) {
        // icewm minimises no dialog, and fluxbox keeps one on the desktop of the window
        // it belongs to: there is nothing to bring back.
        if ((how == PutAway::minimised && windowManager() == "icewm")
            || (how == PutAway::onAnotherDesktop && windowManager() == "fluxbox"))
            continue;
        // Stays empty here, since neither way in this loop lowers the window; putAway just needs
        // somewhere to put it.
        std::unique_ptr<TestWindow> cover;
        if (auto away = putAway(question, how, cover); !away)
            return away << " (" << describe(how) << ")";
        if (auto clicked = clickTrayIcon(); !clicked)
            return clicked;
        if (auto back = isBack(question); !back)
            return back << " after a click on the tray icon, " << describe(how);
        // The right button this time, to see that the menu, with its Quit entry, can be reached
        // again after the dialog has returned.
        if (auto clicked = clickTrayIcon(3); !clicked)
            return clicked;
        QList<ScreenItem> items;
        if (!waitFor([&] { return !(items = menuChoices()).isEmpty(); }))
            return ::testing::AssertionFailure() << "the tray menu did not open once the dialog was back, "
                                                 << describe(how);
        if (std::none_of(items.cbegin(), items.cend(), [](const ScreenItem &item) { return item.name.startsWith("Quit"); }))
            return ::testing::AssertionFailure() << "the menu offers no Quit, " << describe(how);
        if (auto closed = closeMenu(); !closed)
            return closed;
    }
    // Closing the menu may leave the keyboard elsewhere, so a click into the dialog is tried
    // before the absence of focus counts as a failure.
    if (!waitFor([&] { return activeWindow() == question; }))
        clickAt(windowGeometry(question).center());
    if (!waitFor([&] { return activeWindow() == question; }))
        return ::testing::AssertionFailure() << "the dialog did not get the keyboard back";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::boardTakesTheKeysOver(quint32 question, const QString &typed)
{
    // Two rounds: one opens and closes the Board without typing, the other types a text and
    // presses Return in it. After each, the question must still be there and have the keyboard
    // again.
    for (const QString &text : {QString(), typed}) {
        if (auto opened = openBoard(); !opened)
            return opened;
        if (!text.isEmpty()) {
            type(text);
            // Return is sent only once the Board shows the text, which proves that the typing went
            // there and not to the question.
            if (!waitForItemNamed(text, QStringLiteral("label")))
                return ::testing::AssertionFailure() << "the Board's search field did not take the typing";
            key("Return");
        }
        key("Escape");
        if (!waitForNoWindow(QStringLiteral("Vorlune Board")))
            return ::testing::AssertionFailure() << "Escape did not close the Board";
        // An answered question would have closed, so its window still being listed shows that
        // neither Return nor Escape reached it.
        if (!vorluneWindows().contains(question))
            return ::testing::AssertionFailure() << "a key typed into the Board answered the question";
        if (!waitFor([&] { return activeWindow() == question; }))
            return ::testing::AssertionFailure() << "the question did not get the keyboard back";
    }
    return ::testing::AssertionSuccess();
}

std::optional<quint32> Journey::waitForQuestionOver(quint32 window, int timeoutMs) const
{
    Display *display = desktop.display();
    std::optional<quint32> found;
    waitFor(
        [&] {
            for (const quint32 candidate : vorluneWindows()) {
                Window owner = 0;
                // A dialog names the window it belongs to in WM_TRANSIENT_FOR. If several belong
                // to `window`, the last one in the walk is returned.
                if (XGetTransientForHint(display, candidate, &owner) && owner == window)
                    found = candidate;
            }
            return found.has_value();
        },
        timeoutMs);
    return found;
}

// Counted from 0, and nullopt when the window manager has set no desktop for the window. A window
// on every desktop gives 0xFFFFFFFF.
std::optional<quint32> Journey::windowDesktop(quint32 window) const
{
    return cardinal(desktop.display(), window, "_NET_WM_DESKTOP");
}

std::optional<quint32> Journey::currentDesktop() const
{
    return desktop.rootCardinal("_NET_CURRENT_DESKTOP");
}

std::optional<quint32> Journey::numberOfDesktops() const
{
    return desktop.rootCardinal("_NET_NUMBER_OF_DESKTOPS");
}

QStringList Journey::desktopNames() const
{
    const Window root = DefaultRootWindow(desktop.display());
    // Limited to the existing desktops, because the property may hold names for more than there
    // are.
    return textList(readProperty(desktop.display(), root, "_NET_DESKTOP_NAMES"), numberOfDesktops());
}

// Keeps the bytes as they are, so that a journey can tell an absent property (nullopt) from an
// empty one, and see blank names or a missing final NUL that splitting into a list would hide.
std::optional<QByteArray> Journey::rawDesktopNames() const
{
    Display *display = desktop.display();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_DESKTOP_NAMES", False), 0,
                       1 << 16, False, AnyPropertyType, &type, &format, &count, &after, &data);
    std::optional<QByteArray> bytes;
    if (type != None)
        bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(count));
    if (data)
        XFree(data);
    return bytes;
}

std::optional<QByteArray> Journey::rawNamesOfDesktops() const
{
    std::optional<QByteArray> bytes = rawDesktopNames();
    const quint32 count = numberOfDesktops().value_or(0);
    qsizetype end = 0;
    // Moves `end` past one NUL for each desktop. With 3 desktops, "a\0b\0c\0d\0" gives 2, 4 and 6,
    // so "a\0b\0c\0" remains. A last name without its NUL is kept whole.
    for (quint32 i = 0; bytes && i < count && end < bytes->size(); ++i) {
        const qsizetype nul = bytes->indexOf('\0', end);
        end = nul < 0 ? bytes->size() : nul + 1;
    }
    if (bytes)
        bytes->truncate(end);
    return bytes;
}

// Ends each name with a NUL, the last one included, which makes it the counterpart of
// rawDesktopNames: {"a", "b"} becomes four bytes.
QByteArray Journey::namesBytes(const QStringList &names)
{
    QByteArray bytes;
    for (const QString &name : names)
        bytes += name.toUtf8() + '\0';
    return bytes;
}

// Shows each NUL as \0 so that two properties can be compared by eye in a failure message, and
// tells an absent property from an empty one.
std::string Journey::printable(const std::optional<QByteArray> &bytes)
{
    return bytes ? QByteArray(*bytes).replace('\0', "\\0").toStdString() : std::string("(none)");
}

QString Journey::windowManager()
{
    return qEnvironmentVariable("VORLUNE_TEST_WM", QStringLiteral("openbox"));
}

QStringList Journey::numbered(const QString &first, int count)
{
    QStringList names;
    // Replaces on a fresh copy each time, so " 1 " becomes " 2 " and later " 10 ". The pattern
    // must contain no other 1, as each one is replaced.
    for (int i = 1; i <= count; ++i)
        names.append(QString(first).replace(QStringLiteral("1"), QString::number(i)));
    return names;
}

// What each window manager calls its first desktop, including the spaces icewm puts around the
// number. Nullopt stands for one that is not listed, and then journeys expect no names at all.
std::optional<QString> Journey::firstOwnName()
{
    const QHash<QString, QString> names{{"openbox", "desktop 1"}, {"fluxbox", "Workspace 1"}, {"icewm", " 1 "},
                                        {"metacity", "Workspace 1"}, {"kwin", "Desktop 1"}};
    const auto found = names.constFind(windowManager());
    return found == names.cend() ? std::nullopt : std::optional(*found);
}

std::optional<QByteArray> Journey::ownNamesBytes(int count)
{
    const std::optional<QString> first = firstOwnName();
    return first ? std::optional(namesBytes(numbered(*first, count))) : std::nullopt;
}

// Puts the window manager's own names on the root window, or deletes the property where it has
// none, so a journey starts from a known state. Returns the names, which are empty in the second
// case.
QStringList Journey::showOwnNames(int count)
{
    Display *display = desktop.display();
    const Atom atom = XInternAtom(display, "_NET_DESKTOP_NAMES", False);
    const std::optional<QString> first = firstOwnName();
    const QStringList names = first ? numbered(*first, count) : QStringList{};
    const std::optional<QByteArray> bytes = ownNamesBytes(count);
    if (bytes)
        XChangeProperty(display, DefaultRootWindow(display), atom, XInternAtom(display, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(bytes->constData()),
                        int(bytes->size()));
    else
        XDeleteProperty(display, DefaultRootWindow(display), atom);
    XFlush(display);
    // Both cases are covered by one comparison: after the deletion the two sides are nullopt.
    EXPECT_TRUE(waitFor([&] { return rawDesktopNames() == bytes; })) << printable(rawDesktopNames());
    return names;
}

::testing::AssertionResult Journey::namesPutBack(const QStringList &before, const QStringList &ours) const
{
    const QStringList now = desktopNames();
    for (qsizetype i = 0; i < now.size(); ++i) {
        const QString had = before.value(i);
        // A desktop that had a name must read exactly that again. One that had none, or was not in
        // `before`, may read anything except a name of ours, as the window manager may have given
        // it one of its own.
        if (had.isEmpty() ? ours.contains(now[i]) : now[i] != had)
            return ::testing::AssertionFailure() << "desktop " << i + 1 << " reads \"" << now[i].toStdString()
                                               << "\"; before: " << before.join(", ").toStdString()
                                               << "; now: " << now.join(", ").toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Not limited to the number of desktops, unlike desktopNames: callers compare the length with that
// number to see whether the program has caught up.
QStringList Journey::desktopUuids() const
{
    const Window root = DefaultRootWindow(desktop.display());
    return textList(readProperty(desktop.display(), root, "_VORLUNE_DESKTOP_UUIDS"));
}

::testing::AssertionResult Journey::setDesktops(int count, int current)
{
    // wmctrl only passes the request on and returns, so its exit code does not say that the window
    // manager has acted; the wait below establishes that.
    if (run({"wmctrl", "-n", QString::number(count)}) != 0)
        return ::testing::AssertionFailure() << "wmctrl could not set the number of desktops";
    if (!waitFor([&] { return numberOfDesktops() == quint32(count); }))
        return ::testing::AssertionFailure() << "the window manager did not make " << count << " desktops";
    return switchTo(current);
}

::testing::AssertionResult Journey::switchTo(int index)
{
    // Counts from 0: switchTo(1) shows what users call desktop 2.
    if (run({"wmctrl", "-s", QString::number(index)}) != 0)
        return ::testing::AssertionFailure() << "wmctrl could not show a desktop";
    if (!waitFor([&] { return currentDesktop() == quint32(index); }))
        return ::testing::AssertionFailure() << "the window manager did not show desktop " << index;
    return ::testing::AssertionSuccess();
}

// --- Files and notifications ------------------------------------------------

QImage Journey::screenPicture(const QRect &area) const
{
    Display *display = desktop.display();
    const QRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
    // XGetImage fails for an area that reaches beyond the root window, so it is cut to the screen
    // first: 100 by 50 at (-10, 0) becomes 90 by 50 at (0, 0).
    const QRect shot = area & screen;
    if (shot.isEmpty())
        return {};
    XImage *image = XGetImage(display, DefaultRootWindow(display), shot.x(), shot.y(), unsigned(shot.width()),
                              unsigned(shot.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage picture(shot.size(), QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y) {
        // The pixel is taken as 0xRRGGBB, the usual layout of a 24-bit screen, and the top byte is
        // set so that the picture is opaque.
        for (int x = 0; x < shot.width(); ++x)
            picture.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xFF000000u);
    }
    XDestroyImage(image);
    return picture;
}

QString Journey::dataPath(const QString &relative) const
{
    const QString folder = m_home.filePath("data/Vorlune");
    return relative.isEmpty() ? folder : folder + u'/' + relative;
}

QString Journey::configPath(const QString &relative) const
{
    const QString folder = m_home.filePath("config/Vorlune");
    return relative.isEmpty() ? folder : folder + u'/' + relative;
}

QString Journey::queryTracking(const QString &sql) const
{
    // The program may be writing to the database at the same time, so sqlite3 waits up to 10
    // seconds for a lock. A query that fails gives an empty string, just as one without rows does.
    return QString::fromUtf8(output({"sqlite3", "-cmd", ".timeout 10000", dataPath("tracking.sqlite"), sql}).trimmed());
}

QByteArray Journey::readData(const QString &relative) const
{
    return fileContents(dataPath(relative));
}

QJsonObject Journey::preferences() const
{
    return QJsonDocument::fromJson(fileContents(configPath("preferences.json"))).object();
}

// Replaces the whole file, including the onboarding key SetUp wrote; unlike startWithPreferences
// it does not add that key, so values without it bring the welcome window back.
void Journey::writePreferences(const QJsonObject &values) const
{
    writeFile(configPath("preferences.json"), QJsonDocument(values).toJson());
}

// Writes desktops.json anew with just these records, each a key, a name and its aliases. A key
// given twice keeps the later record. Call it before the start that is meant to read the file.
void Journey::storeDesktopRecords(const QList<std::tuple<QString, QString, QStringList>> &records) const
{
    QJsonObject desktops;
    for (const auto &[key, name, aliases] : records) {
        desktops.insert(key, QJsonObject{{"name", name},
                                         {"aliases", QJsonArray::fromStringList(aliases)},
                                         {"isDimmed", false},
                                         {"createdAt", "2026-12-01T10:00:00Z"}});
    }
    writeData("desktops.json", QJsonDocument(QJsonObject{{"schemaVersion", 2},
                                                         {"updatedAt", "2026-12-01T10:00:00Z"},
                                                         {"desktops", desktops}})
                                   .toJson());
}

QJsonObject Journey::storedRecord(const QString &uuid) const
{
    // A missing file entry, key or level gives an empty object at that point, so an unknown
    // desktop ends as an empty record and storedName gives an empty string.
    const QJsonObject desktops = QJsonDocument::fromJson(readData("desktops.json")).object().value("desktops").toObject();
    return desktops.value(uuid).toObject();
}

QString Journey::storedName(const QString &uuid) const
{
    return storedRecord(uuid).value("name").toString();
}

void Journey::writeData(const QString &relative, const QByteArray &bytes) const
{
    const QString path = dataPath(relative);
    // Creates the folder first, as the journey may write before the program has run and made it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT returns from this method only; the journey that called it continues, with the failure
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QStringList Journey::notifications() const
{
    // The output is gathered over the whole journey, so each call returns the texts since SetUp,
    // not just the new ones.
    if (m_monitor)
        m_monitorOutput += m_monitor->readAllStandardOutput();
    // Each Notify call: app name, id, icon, summary, body, ... as `string "…"` lines.
    QStringList texts;
    static const QRegularExpression stringArgument(QStringLiteral(R"re(^\s*string "(.*)"\s*$)re"));
    for (const QByteArray &line : m_monitorOutput.split('\n')) {
        const auto match = stringArgument.match(QString::fromUtf8(line));
        // Empty arguments are dropped, so a text's place in the list does not tell whether it was
        // a summary, a body or the program's name.
        if (match.hasMatch() && !match.captured(1).isEmpty())
            texts.append(match.captured(1));
    }
    return texts;
}

// Matches any text of any notification since SetUp, so one sent earlier satisfies it as well; use
// a text that no earlier step can have caused.
bool Journey::waitForNotification(const QString &text, int timeoutMs) const
{
    return waitFor(
        [&] {
            const QStringList texts = notifications();
            return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(text); });
        },
        timeoutMs);
}

} // namespace vorlune::test
