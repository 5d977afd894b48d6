/*
 * Runs the built program as a separate process on a live X display and judges it from outside: by
 * its tray icon, the active window, its exit status and the files it leaves. The fixture gives
 * each test four desktops and a temporary folder for data, settings and runtime files, which the
 * processes started within one test share. The tests take the embedded tray icon as the sign that
 * a start has finished, and only then launch a second process or send a signal.
 */
#include <gtest/gtest.h>

#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <algorithm>
#include <csignal>
#include <functional>
#include <QFile>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace vorlune;

namespace {

// The tray icon counts as embedded once a viewable window of Vorlune's that speaks
// XEmbed (_XEMBED_INFO) stands inside another window, not on the root window. Tray
// hosts differ in what they wrap the icon in (fluxbox's own tray gives the parent no
// WM_CLASS), so only the icon window itself is looked at.
bool trayIconEmbedded(Display *display)
{
    const Atom xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
    const Window rootWindow = DefaultRootWindow(display);
    const auto isEmbeddedIcon = [&](Window window, Window parent) {
        XClassHint hint{};
        bool ours = false;
        if (XGetClassHint(display, window, &hint)) {
            // The name is compared through a QByteArray, by content, before the strings Xlib
            // allocated are freed.
            ours = hint.res_name && QByteArray(hint.res_name) == "vorlune";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        // A window directly on the root has not been taken in by a tray, even if it speaks XEmbed.
        if (!ours || parent == rootWindow)
            return false;
        int propertyCount = 0;
        Atom *properties = XListProperties(display, window, &propertyCount);
        const bool speaksXembed = properties && std::find(properties, properties + propertyCount, xembedInfo)
                                                    != properties + propertyCount;
        if (properties)
            XFree(properties);
        XWindowAttributes attributes{};
        // IsViewable also requires every ancestor to be mapped, so an icon inside a hidden tray
        // does not count.
        return speaksXembed && XGetWindowAttributes(display, window, &attributes)
               && attributes.map_state == IsViewable;
    };
    bool embedded = false;
    // Walks the window tree depth first, testing each child together with its parent. Once an icon
    // is found the loop conditions end every level, so a later window cannot set the result back
    // to false.
    std::function<void(Window)> walk = [&](Window window) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return;
        for (unsigned int i = 0; i < count && !embedded; ++i) {
            embedded = isEmbeddedIcon(children[i], window);
            walk(children[i]);
        }
        if (children)
            XFree(children);
    };
    walk(rootWindow);
    return embedded;
}

// Reads one item of the root property that names the focused window. A missing or empty property
// gives no value, and two such results compare equal.
std::optional<quint32> activeWindow(Display *display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1,
                       False, XA_WINDOW, &type, &format, &count, &after, &data);
    std::optional<quint32> value;
    // Xlib hands over 32-bit property items as longs, whatever the size of a long, so the item is
    // read as one and then narrowed.
    if (data && count == 1)
        value = quint32(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return value;
}

// Reads a root property holding several texts separated by null bytes: "a\0b\0" gives two texts,
// as the empty piece after the last null is skipped. The length limit counts 32-bit units, so up
// to 262144 bytes are read. A missing property, or one that is not made of bytes, gives an empty
// list.
QStringList rootTexts(Display *display, const char *property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, property, False), 0, 65536, False,
                       AnyPropertyType, &type, &format, &count, &after, &data);
    QStringList texts;
    if (data && format == 8)
        texts = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count)).split(QChar(0), Qt::SkipEmptyParts);
    if (data)
        XFree(data);
    return texts;
}

class ApplicationLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop.isOpen())
            GTEST_SKIP() << "no X display: run the tests through scripts/test";
        // The window manager applies the new count in its own time, so the test goes on only once
        // the root property shows four.
        test::run({"wmctrl", "-n", "4"});
        ASSERT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 4));
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", folder.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", folder.path());
        // A returning user: the first start's welcome window would take the focus.
        QDir().mkpath(folder.filePath("config/Vorlune"));
        QFile preferences(folder.filePath("config/Vorlune/preferences.json"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(R"({"onboarding.completed": true})");
    }

    // Runs after a failed assertion too, so no process outlives its test and puts a tray icon in
    // the way of the next one.
    void TearDown() override
    {
        for (QProcess *process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
            delete process;
        }
    }

    // Launches the program without waiting for it to be up; callers wait for the process or its
    // icon. The process is listed before it starts, so TearDown ends and deletes it however the
    // test goes.
    QProcess *start()
    {
        auto *process = new QProcess;
        processes.append(process);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(QStringLiteral(VORLUNE_BINARY), {});
        return process;
    }

    test::LiveDesktop desktop;
    QTemporaryDir folder;
    QProcessEnvironment environment;
    // Owns the processes, which have no Qt parent; TearDown deletes them.
    QList<QProcess *> processes;
};

} // namespace

TEST_F(ApplicationLiveTest, StartsAsATrayItemWithoutTakingTheFocus)
{
    // Taken before the launch, so that a change of focus during the start shows in the comparison
    // below.
    const auto activeBefore = activeWindow(desktop.display());
    QElapsedTimer timer;
    timer.start();
    QProcess *vorlune = start();
    ASSERT_TRUE(vorlune->waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil([&] { return trayIconEmbedded(desktop.display()); }, 30'000))
        << "the tray icon took " << timer.elapsed() << " ms";
    EXPECT_EQ(activeWindow(desktop.display()), activeBefore);
    EXPECT_EQ(vorlune->state(), QProcess::Running);
}

TEST_F(ApplicationLiveTest, ASecondLaunchLeavesAndTheFirstStays)
{
    QProcess *first = start();
    ASSERT_TRUE(test::waitUntil([&] { return trayIconEmbedded(desktop.display()); }, 30'000));
    // The first process already has its icon in the tray, and this one gets the same environment,
    // runtime folder included.
    QProcess *second = start();
    ASSERT_TRUE(second->waitForFinished(20'000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ApplicationLiveTest, EndsOnSigtermAndLeavesItsFilesWhole)
{
    // A first run gives the desktops their identities on the root window.
    QProcess *first = start();
    ASSERT_TRUE(test::waitUntil([&] { return trayIconEmbedded(desktop.display()); }, 30'000));
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(30'000));
    // Without this wait, the icon of the first run could pass for that of the second further down.
    ASSERT_TRUE(test::waitUntil([&] { return !trayIconEmbedded(desktop.display()); }, 10'000));
    const QStringList identities = rootTexts(desktop.display(), "_VORLUNE_DESKTOP_UUIDS");
    ASSERT_EQ(identities.size(), 4);

    // A stored name of a present desktop: the next start records where it was
    // seen, an edit that must be on disk when the program ends.
    const QString names = folder.filePath("data/Vorlune/desktops.json");
    QFile::remove(names);
    {
        QFile file(names);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The record is filed under the first desktop's identity and has no "lastSeen", so finding
        // that key later proves that the second run wrote the file.
        file.write(QStringLiteral(R"({"desktops": {"%1": {"name": "Inbox", "aliases": [], "createdAt": "2026-01-01T00:00:00Z"}}, "schemaVersion": 2, "updatedAt": "2026-01-01T00:00:00Z"})")
                       .arg(identities.front())
                       .toUtf8());
    }
    QProcess *vorlune = start();
    ASSERT_TRUE(test::waitUntil([&] { return trayIconEmbedded(desktop.display()); }, 30'000));
    // How soon it ends is measured against a minimal program by bench/quit-after-use;
    // here only that it ends, without being killed.
    vorlune->terminate();
    ASSERT_TRUE(vorlune->waitForFinished(60'000)) << "still running a minute after SIGTERM";
    // As SIGTERM ends a program: a shell reads 143.
    EXPECT_EQ(vorlune->exitStatus(), QProcess::CrashExit);
    // For a process ended by a signal, Qt on Unix gives the signal number as the exit code: 15
    // here, where a shell adds 128 and reads 143.
    EXPECT_EQ(vorlune->exitCode(), SIGTERM);

    QFile file(names);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    ASSERT_TRUE(document.isObject());
    const QJsonObject record = document.object().value("desktops").toObject().value(identities.front()).toObject();
    // The name must survive the rewrite along with the added key.
    EXPECT_EQ(record.value("name").toString(), QStringLiteral("Inbox"));
    EXPECT_TRUE(record.contains("lastSeen"));
}
