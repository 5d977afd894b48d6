#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <optional>

// Xlib last: its macros clash with names in Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

using namespace vorlune::test;

namespace {

// The pictures of docs/screens/, each taken of the running program on this desktop
// with the list of what it shows written next to it (<name>.txt, one "role<tab>text"
// a line). Run with VORLUNE_SCREEN_PICTURES naming a folder, each journey takes its
// pictures into it; without, it fails where a picture shows a window or an item the
// program no longer shows, or lacks one it shows now, and where a menu's rows
// differ in any way, one row or their order. Texts, not pixels, are
// compared, so fonts and timing cannot fail it.
class ScreenPicturesJourney : public Journey {
protected:
    static QString documentedFolder() { return QStringLiteral(VORLUNE_JOURNEYS_DIR "/../../docs/screens"); }

    // How a list is kept: a window's items as a sorted set, since windows tell their
    // items in no fixed order; a menu's rows each in turn, as the menu shows them.
    enum class Rows { asSet, inOrder };

    // What `items` hold within `area`, in the order of the list files.
    static QStringList linesWithin(const QList<ScreenItem> &items, const QRect &area, Rows rows)
    {
        // A version or a time changes from build to build and minute to minute (a
        // desktop's tracked time grows while a slow run walks the panes).
        static const QRegularExpression changing(QStringLiteral("\\d+\\.\\d+\\.\\d+|\\d+:\\d\\d|^\\d+ ?(s|m|min|h)\\b"));
        QStringList lines;
        // Items follow the window that holds them; a window behind the pictured one
        // is left out, though some of its items stand within the picture.
        bool inPictured = true;
        for (const ScreenItem &item : items) {
            if (item.role == QStringLiteral("toplevel")) {
                inPictured = area.contains(item.rect.center()) && item.rect.width() <= area.width() &&
                             item.rect.height() <= area.height();
                continue;
            }
            if (!inPictured || !area.contains(item.rect.center()) || item.name.contains(changing))
                continue;
            lines.append(item.role + u'\t' + item.name.simplified());
        }
        if (rows == Rows::inOrder)
            return lines;
        lines.sort();
        lines.removeDuplicates();
        return lines;
    }

    // Waits until what `area` shows holds still: two readings in turn agree. The
    // program answers a reading between the changes it makes, so a reading never
    // meets one half made.
    static QStringList settledLines(const std::function<QList<ScreenItem>()> &read, const QRect &area, Rows rows)
    {
        QStringList last = linesWithin(read(), area, rows);
        QStringList now;
        waitFor(
            [&] {
                now = linesWithin(read(), area, rows);
                const bool same = now == last && !now.isEmpty();
                last = now;
                return same;
            },
            30'000);
        return now;
    }

    // Takes the picture `name` of what stands at `area` (the window with its frame),
    // or checks the one kept against what the program shows there now.
    void picture(const QString &name, const QRect &area, const std::function<QList<ScreenItem>()> &read = {},
                 Rows rows = Rows::asSet)
    {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(area.isValid()) << "nothing to picture";
        const QStringList shown = settledLines(read ? read : [this] { return screenItems(); }, area, rows);
        ASSERT_FALSE(shown.isEmpty()) << "the screen reader reads nothing in the window";
        const QString into = qEnvironmentVariable("VORLUNE_SCREEN_PICTURES");
        if (!into.isEmpty()) {
            QDir().mkpath(into);
            ASSERT_TRUE(screenPicture(area).save(QDir(into).filePath(name + QStringLiteral(".png"))));
            QFile list(QDir(into).filePath(name + QStringLiteral(".txt")));
            ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
            list.write((shown.join(u'\n') + u'\n').toUtf8());
            return;
        }
        QFile list(QDir(documentedFolder()).filePath(name + QStringLiteral(".txt")));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << "docs/screens has no " << name.toStdString() << ".txt";
        const QStringList kept = QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QStringList gone, missing;
        for (const QString &line : kept) {
            if (!shown.contains(line))
                gone << line;
        }
        for (const QString &line : shown) {
            if (!kept.contains(line))
                missing << line;
        }
        EXPECT_TRUE(gone.isEmpty() && missing.isEmpty() && (rows == Rows::asSet || kept == shown))
            << "docs/screens/" << name.toStdString() << ".png is out of date; take the pictures again as the README says.\n"
            << "In the picture, no longer shown: " << gone.join(QStringLiteral(" | ")).toStdString() << "\n"
            << "Shown now, not in the picture: " << missing.join(QStringLiteral(" | ")).toStdString() << "\n"
            << "Shown now, in turn: " << shown.join(QStringLiteral(" | ")).toStdString();
    }

    void pictureWindow(const QString &name, const QString &title)
    {
        const auto window = waitForWindow(title);
        ASSERT_TRUE(window) << "no window titled " << title.toStdString();
        // A window just mapped may still be moved into its place or sized to what it
        // shows (on a busy machine, after the first reading): it is pictured once the
        // program has it at the size the window manager holds it at, as its screen
        // reader tells (some window managers move a framed window without telling it).
        QRect area;
        const bool placed = waitFor(
            [&] {
                const QRect inside = windowGeometry(*window);
                const QList<ScreenItem> items = screenItems();
                area = framed(*window);
                return std::any_of(items.begin(), items.end(), [&](const ScreenItem &item) {
                    return item.role == QStringLiteral("toplevel") && item.rect.size() == inside.size()
                           && inside.contains(item.rect.center());
                });
            },
            30'000);
        ASSERT_TRUE(placed) << "the program does not have its window at the size the window manager holds it at";
        picture(name, area);
    }

    // The window with the frame the window manager gives it.
    QRect framed(quint32 window) const
    {
        const QRect inside = windowGeometry(window);
        Display *display = desktop.display();
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        QRect area = inside;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            data && format == 32 && count == 4) {
            const auto *sides = reinterpret_cast<const unsigned long *>(data);
            area = inside.adjusted(-int(sides[0]), -int(sides[2]), int(sides[1]), int(sides[3]));
        }
        if (data)
            XFree(data);
        return area;
    }

    // The open menu's items together, with its frame.
    QRect menuArea(const QList<ScreenItem> &items) const
    {
        QRect area;
        for (const ScreenItem &item : items)
            area |= item.rect;
        return area.adjusted(-6, -6, 6, 6);
    }
};

} // namespace

TEST_F(ScreenPicturesJourney, TheWelcomeStepsAndTheTourCard)
{
    ASSERT_TRUE(setDesktops(3, 0));
    ASSERT_TRUE(QFile::remove(configPath("preferences.json")) || !QFile::exists(configPath("preferences.json")));
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(waitForItemNamed("Continue")) << "the welcome window offers no Continue";
    for (int step = 1; step <= 4; ++step) {
        pictureWindow(QStringLiteral("welcome-%1").arg(step), QStringLiteral("Welcome to Vorlune"));
        if (step < 4) {
            ASSERT_TRUE(clickItem(QStringLiteral("Continue"), QStringLiteral("push button")));
        }
    }
    ASSERT_TRUE(clickItem(QStringLiteral("Done"), QStringLiteral("push button")));
    ASSERT_TRUE(waitForText(QStringLiteral("Open the Board")));
    pictureWindow(QStringLiteral("tour-1"), QStringLiteral("Vorlune tour"));
}

TEST_F(ScreenPicturesJourney, TheTourCardsLastStep)
{
    ASSERT_TRUE(setDesktops(3, 0));
    writePreferences({{"onboarding.completed", true}, {"tour.completed", false}, {"tour.step", 6}});
    ASSERT_TRUE(startVorlune());
    pictureWindow(QStringLiteral("tour-6"), QStringLiteral("Vorlune tour"));
}

TEST_F(ScreenPicturesJourney, TheBoard)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    ASSERT_TRUE(nameFromTrayMenu(1, QStringLiteral("Code")));
    ASSERT_TRUE(nameFromTrayMenu(2, QStringLiteral("Mail and calendar")));
    const auto window = windowOn(0, "Editor");
    ASSERT_TRUE(openBoard());
    const auto board = waitForWindow(QStringLiteral("Vorlune Board"));
    ASSERT_TRUE(board);
    picture(QStringLiteral("board"), windowGeometry(*board));
}

TEST_F(ScreenPicturesJourney, TheTrayMenu)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    ASSERT_TRUE(nameFromTrayMenu(1, QStringLiteral("Code")));
    ASSERT_TRUE(openTrayMenu());
    const QList<ScreenItem> items = menuItems();
    ASSERT_FALSE(items.isEmpty()) << "the tray menu did not open";
    // Each reading moves the highlight down by one, as a user's Down key does: the
    // picture keeps whichever item it reached.
    picture(QStringLiteral("tray-menu"), menuArea(items), [this] { return menuItems(); }, Rows::inOrder);
    key("Escape");
}

TEST_F(ScreenPicturesJourney, EverySettingsPaneAndTheAutomationEditor)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    ASSERT_TRUE(nameFromTrayMenu(1, QStringLiteral("Code")));
    ASSERT_TRUE(nameFromTrayMenu(2, QStringLiteral("Mail and calendar")));
    const struct {
        const char *pane;
        const char *name;
    } panes[] = {{"General", "settings-general"},   {"Desktops", "settings-desktops"},
                 {"Switching", "settings-switching"}, {"Voice", "settings-voice"},
                 {"On Screen", "settings-onScreen"},  {"Automations", "settings-automations"},
                 {"Time Tracking", "settings-tracking"}};
    ASSERT_TRUE(openSettings());
    for (const auto &pane : panes) {
        ASSERT_TRUE(clickItem(QString::fromLatin1(pane.pane)));
        pictureWindow(QString::fromLatin1(pane.name), QStringLiteral("Vorlune Settings"));
    }
    ASSERT_TRUE(clickItem(QStringLiteral("Automations")));
    ASSERT_TRUE(clickItem(QStringLiteral("Code")));
    ASSERT_TRUE(clickItem(QStringLiteral("Add automation")));
    const auto named = waitForItemNamed(QStringLiteral("New automation"));
    ASSERT_TRUE(named) << "the automation editor did not open";
    const auto editor = windowHolding(*named);
    ASSERT_TRUE(editor);
    picture(QStringLiteral("automation-editor"), framed(*editor));
}

TEST_F(ScreenPicturesJourney, TheVoicePanelWithoutAMicrophone)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    // The shortcut may not be taken yet just after the start: press it again until the panel shows.
    ASSERT_TRUE(repeatUntil([&] { key("ctrl+alt+space"); }, [&] { return overlay(voiceTitle).has_value(); }))
        << "the voice shortcut showed no panel";
    if (!waitForText(QStringLiteral("No microphone is available"), 20'000)) {
        GTEST_SKIP() << "this desktop has a microphone: the panel listens";
    }
    const auto panel = overlay(voiceTitle);
    ASSERT_TRUE(panel) << "the voice panel closed";
    picture(QStringLiteral("voice-failed-microphone"), windowGeometry(*panel));
}

// A picture without its list was not taken of the running program by these journeys.
TEST_F(ScreenPicturesJourney, EveryPictureHasTheListOfWhatItShows)
{
    if (!qEnvironmentVariableIsEmpty("VORLUNE_SCREEN_PICTURES"))
        GTEST_SKIP() << "the pictures are being taken";
    const QDir folder(documentedFolder());
    for (const QString &file : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        EXPECT_TRUE(folder.exists(QFileInfo(file).completeBaseName() + QStringLiteral(".txt")))
            << "docs/screens/" << file.toStdString() << " is taken by no journey";
    }
    for (const QString &file : folder.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        EXPECT_TRUE(folder.exists(QFileInfo(file).completeBaseName() + QStringLiteral(".png")))
            << "docs/screens/" << file.toStdString() << " lists a picture that is not there";
    }
}
