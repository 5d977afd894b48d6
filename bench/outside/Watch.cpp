// Watches a program from outside, on a connection of its own, as a user's eye would:
//   vorlune-watch windows DESKTOPS PER       maps PER plain windows on each of DESKTOPS
//                                            desktops, says "ready" and keeps them until ended
//   vorlune-watch open KEYS TITLE ROUNDS     presses KEYS (e.g. alt+1) with XTest and times
//                                            the window named TITLE mapped and its first
//                                            painted frame, then presses KEYS again to close it
//                                            0.6 s after the first press;
//                                            prints "map_ms paint_ms" per round
//   vorlune-watch type KEYS TITLE TEXT       opens the window named TITLE with KEYS, lets it
//                                            settle, then types TEXT a key at a time and counts
//                                            the frames painted in it after each key (a pause of
//                                            more than 4 ms between drawings starts a new frame);
//                                            prints "frames span_ms kilopixels_drawn" per key, then closes it
//                                            (with VORLUNE_WATCH_RECTS=1, each drawn rectangle
//                                            on the standard error too)
//   vorlune-watch switch KEYS ROUNDS         presses KEYS and times the window manager's
//                                            current desktop changing; prints "ms" per round,
//                                            each 0.4 s after the last change
//   vorlune-watch tray COMMAND [ARGS...]     starts COMMAND and times it until its tray icon
//                                            is embedded; prints "docked_ms pid" and leaves it running
//   vorlune-watch note WIDTH HEIGHT TOP SECONDS KEYS TITLE COMMAND [ARGS...]
//                                            starts COMMAND and times its window of WIDTH x HEIGHT
//                                            mapped, then the first frame in which that window shows
//                                            text: below its TOP rows, the scroll bar's strip at the
//                                            right left out, at least 10 pixels far off the area's
//                                            most common colour (its background) as text is and a
//                                            placeholder's grey is not, and not the root's colour (what
//                                            shows before the program draws); each waited for until
//                                            SECONDS after the start. Then, unless KEYS is "-", presses
//                                            KEYS and times the window named TITLE mapped and painted,
//                                            closed again as `open` does (within 5 s each).
//                                            Prints "pid window map_ms text_ms press_ms board_ms",
//                                            times from the start, -1 for what was not seen, and
//                                            leaves the program running
//   vorlune-watch end PID SECONDS            sends SIGTERM to PID and times it until the process
//                                            is gone; prints "ms", or "-1" when it was still there
//                                            after SECONDS and was killed
//   vorlune-watch hold                       grabs the X server, so that every other client's
//                                            request waits, and renames the desktops under the
//                                            grab, which every pager reads at once; says "held"
//                                            and lets go once its standard input closes
//   vorlune-watch microphone FIFO            plays a microphone into FIFO, the input file of an
//                                            ALSA `file` device: quiet in real time, and on a line
//                                            read from the standard input
//                                              idle      waits until nothing reads the device;
//                                                        prints "idle" (or "busy" after 30 s)
//                                              say RAW   waits until a program reads it, says the
//                                                        recording RAW (16-bit mono at 16 kHz) in
//                                                        real time and times the window manager's
//                                                        current desktop changing from the moment
//                                                        the last sample of speech is fed; prints
//                                                        "ms desktop" ("none -1" when nothing
//                                                        changed within 6 s, "deaf -1" when nothing
//                                                        read within 60 s)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void fail(const char *message)
{
    std::fprintf(stderr, "vorlune-watch: %s\n", message);
    std::exit(1);
}

// Waits for the next event until `deadline`; false when none came.
bool nextEvent(Display *display, XEvent &event, Clock::time_point deadline)
{
    while (!XPending(display)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, int(left));
    }
    XNextEvent(display, &event);
    return true;
}

std::string windowName(Display *display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (const Atom property : {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME}) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 1024, False, property == XA_WM_NAME ? AnyPropertyType : utf8,
                               &type, &format, &count, &after, &data) == Success && data) {
            std::string name(reinterpret_cast<char *>(data), count);
            XFree(data);
            if (!name.empty())
                return name;
        }
    }
    return {};
}

bool hasProperty(Display *display, Window window, const char *name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, AnyPropertyType, &type, &format,
                       &count, &after, &data);
    if (data)
        XFree(data);
    return type != None;
}

// The first of `window` and its descendants, a few levels down, that `matches` (a
// window manager's frame holds the client).
std::optional<Window> findWindow(Display *display, Window window, const std::function<bool(Window)> &matches,
                                 int depth = 3)
{
    if (matches(window))
        return window;
    if (depth == 0)
        return std::nullopt;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = findWindow(display, children[i], matches, depth - 1);
    if (children)
        XFree(children);
    return found;
}

// The window named `title` among `window` and its descendants.
std::optional<Window> findNamed(Display *display, Window window, const std::string &title)
{
    return findWindow(display, window, [&](Window candidate) { return windowName(display, candidate) == title; });
}

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

struct Chord {
    std::vector<KeyCode> modifiers;
    KeyCode key = 0;
};

Chord parseChord(Display *display, const std::string &text)
{
    Chord chord;
    size_t start = 0;
    while (true) {
        const size_t plus = text.find('+', start);
        const std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        KeySym symbol = NoSymbol;
        if (part == "alt")
            symbol = XK_Alt_L;
        else if (part == "ctrl")
            symbol = XK_Control_L;
        else if (part == "shift")
            symbol = XK_Shift_L;
        else if (part == "super")
            symbol = XK_Super_L;
        else
            symbol = XStringToKeysym(part.c_str());
        const KeyCode code = XKeysymToKeycode(display, symbol);
        if (!code)
            fail("a key of the chord is not on this keyboard");
        if (plus == std::string::npos) {
            chord.key = code;
            return chord;
        }
        chord.modifiers.push_back(code);
        start = plus + 1;
    }
}

void press(Display *display, const Chord &chord)
{
    for (const KeyCode code : chord.modifiers)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, chord.key, True, CurrentTime);
    XTestFakeKeyEvent(display, chord.key, False, CurrentTime);
    for (auto code = chord.modifiers.rbegin(); code != chord.modifiers.rend(); ++code)
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XFlush(display);
}

// Stops unless the display has XTest, which every round's key press needs.
void requireXTest(Display *display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        fail("the display has no XTest");
}

// Drops what the server reported before a round, so the round sees only its own events.
void dropPendingEvents(Display *display)
{
    XSync(display, False);
    while (XPending(display)) {
        XEvent stale;
        XNextEvent(display, &stale);
    }
}

int openRounds(Display *display, const std::string &keys, const std::string &title, int rounds)
{
    requireXTest(display);
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase))
        fail("the display has no Damage");
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // Drawing anywhere on the screen is reported with its rectangle; the frame that
    // counts is the first inside the window once it is mapped.
    XDamageCreate(display, root, XDamageReportRawRectangles);
    const Chord chord = parseChord(display, keys);

    for (int round = 0; round < rounds; ++round) {
        dropPendingEvents(display);
        const Clock::time_point start = Clock::now();
        press(display, chord);
        const Clock::time_point deadline = start + std::chrono::seconds(10);
        std::optional<Window> shown;
        XWindowAttributes where{};
        int x = 0, y = 0;
        double mapped = -1, painted = -1;
        XEvent event;
        while (painted < 0 && nextEvent(display, event, deadline)) {
            if (event.type == MapNotify && !shown) {
                shown = findNamed(display, event.xmap.window, title);
                if (shown) {
                    mapped = millisecondsSince(start);
                    Window child = 0;
                    XGetWindowAttributes(display, *shown, &where);
                    XTranslateCoordinates(display, *shown, root, 0, 0, &x, &y, &child);
                }
            } else if (event.type == eventBase + XDamageNotify && shown) {
                const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
                const XRectangle &area = damage.area;
                const bool inside = area.x >= x && area.y >= y && area.x < x + where.width && area.y < y + where.height;
                if (inside)
                    painted = millisecondsSince(start);
            }
        }
        if (painted < 0)
            fail("the window did not show within ten seconds");
        std::printf("%.1f %.1f\n", mapped, painted);
        std::fflush(stdout);

        // Closed the way it was opened, once a user would have looked at it: the same
        // key again at once is a double press, which asks the program for another thing.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(600));
        press(display, chord);
        bool hidden = false;
        const Clock::time_point closeDeadline = Clock::now() + std::chrono::seconds(10);
        while (!hidden && nextEvent(display, event, closeDeadline)) {
            XWindowAttributes now{};
            if (event.type == UnmapNotify
                && (!XGetWindowAttributes(display, *shown, &now) || now.map_state != IsViewable))
                hidden = true;
        }
        if (!hidden)
            fail("the window did not close within ten seconds");
        ::usleep(700'000);
    }
    return 0;
}

// The window named `title` once it is shown after `chord`, with its place on the root.
struct Shown {
    Window window = 0;
    XRectangle area{};
};

Shown waitShown(Display *display, const std::string &title, int damageEvent)
{
    const Window root = DefaultRootWindow(display);
    XEvent event;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (nextEvent(display, event, deadline)) {
        if (event.type == damageEvent || event.type != MapNotify)
            continue;
        if (const auto found = findNamed(display, event.xmap.window, title)) {
            XWindowAttributes where{};
            XGetWindowAttributes(display, *found, &where);
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display, *found, root, 0, 0, &x, &y, &child);
            return {*found, XRectangle{short(x), short(y), (unsigned short)where.width, (unsigned short)where.height}};
        }
    }
    fail("the window did not show within ten seconds");
}

int switchRounds(Display *display, const std::string &keys, int rounds)
{
    requireXTest(display);
    const Window root = DefaultRootWindow(display);
    const Atom current = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
    XSelectInput(display, root, PropertyChangeMask);
    const Chord chord = parseChord(display, keys);
    for (int round = 0; round < rounds; ++round) {
        dropPendingEvents(display);
        const Clock::time_point start = Clock::now();
        press(display, chord);
        XEvent event;
        bool changed = false;
        while (!changed && nextEvent(display, event, start + std::chrono::seconds(10)))
            changed = event.type == PropertyNotify && event.xproperty.atom == current;
        if (!changed)
            fail("the current desktop did not change within ten seconds");
        std::printf("%.1f\n", millisecondsSince(start));
        std::fflush(stdout);
        ::usleep(400'000);
    }
    return 0;
}

int typeRounds(Display *display, const std::string &keys, const std::string &title, const std::string &text)
{
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase))
        fail("the display has no Damage");
    const int damageEvent = eventBase + XDamageNotify;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XDamageCreate(display, root, XDamageReportRawRectangles);
    XSync(display, False);
    const Chord open = parseChord(display, keys);
    press(display, open);
    const Shown shown = waitShown(display, title, damageEvent);
    // Everything the opening set going (pictures, fades) is over before the first key.
    XEvent event;
    const Clock::time_point settle = Clock::now() + std::chrono::milliseconds(1500);
    while (nextEvent(display, event, settle)) {
    }
    for (const char character : text) {
        const Chord key = parseChord(display, character == ' ' ? std::string("space") : std::string(1, character));
        const Clock::time_point start = Clock::now();
        press(display, key);
        int frames = 0;
        double first = -1, last = -1, pixels = 0;
        const Clock::time_point end = start + std::chrono::seconds(1);
        while (nextEvent(display, event, end)) {
            if (event.type != damageEvent)
                continue;
            const XRectangle &area = reinterpret_cast<const XDamageNotifyEvent &>(event).area;
            if (area.x < shown.area.x || area.y < shown.area.y || area.x >= shown.area.x + shown.area.width
                || area.y >= shown.area.y + shown.area.height)
                continue;
            const double at = millisecondsSince(start);
            if (std::getenv("VORLUNE_WATCH_RECTS"))
                std::fprintf(stderr, "%.1f ms: %dx%d at %d,%d\n", at, area.width, area.height, area.x, area.y);
            if (last < 0 || at - last > 4)
                ++frames;
            pixels += double(area.width) * area.height;
            if (first < 0)
                first = at;
            last = at;
        }
        std::printf("%d %.1f %.0f\n", frames, frames ? last - first : 0.0, pixels / 1000);
        std::fflush(stdout);
    }
    press(display, open);
    XSync(display, False);
    return 0;
}

// Starts `command` in a session of its own, its output thrown away.
pid_t startQuietly(char **command)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        // Whoever reads the watcher's answer must not wait for the program's output to end.
        if (const int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0)
            ::dup2(quiet, STDOUT_FILENO), ::dup2(quiet, STDERR_FILENO);
        ::execvp(command[0], command);
        ::_exit(127);
    }
    if (child < 0)
        fail("cannot start the command");
    return child;
}

int trayDock(Display *display, char **command)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    const Clock::time_point start = Clock::now();
    const pid_t child = startQuietly(command);
    // Embedding reparents the icon's window (an XEmbed client, never managed) away from the root.
    XEvent event;
    const Clock::time_point deadline = start + std::chrono::seconds(20);
    while (nextEvent(display, event, deadline)) {
        if (event.type != ReparentNotify || event.xreparent.parent == root)
            continue;
        const Window window = event.xreparent.window;
        if (hasProperty(display, window, "_XEMBED_INFO") && !hasProperty(display, window, "WM_STATE")) {
            std::printf("%.1f %d\n", millisecondsSince(start), int(child));
            return 0;
        }
    }
    ::kill(child, SIGTERM);
    fail("no tray icon was embedded within twenty seconds");
}

long windowPid(Display *display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success && data && count == 1)
        pid = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return pid;
}

// The window of the process `pid` sized `width` x `height` among `window` and its
// descendants.
std::optional<Window> findSized(Display *display, Window window, long pid, int width, int height)
{
    return findWindow(display, window, [&](Window candidate) {
        XWindowAttributes about{};
        return windowPid(display, candidate) == pid && XGetWindowAttributes(display, candidate, &about)
            && about.width == width && about.height == height;
    });
}

// The pixel on the screen at `x`, `y`.
unsigned long screenPixel(Display *display, int x, int y)
{
    XImage *image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        fail("the screen cannot be read");
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

// One channel of a pixel, scaled to 0-255, by the image's mask for it.
int channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long top = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / top);
}

// How many pixels of the window's text area, read off the screen, are text: they differ
// from the area's most common colour (its background) by at least 160 of 255 in some
// channel, as a text colour does and a placeholder's grey does not, and are not the
// root's colour. None while the root's colour is the most common, as before the program
// has drawn its background.
int textPixels(Display *display, Window window, int width, int height, int top, unsigned long rootColour)
{
    // The scroll bar a long text brings is no text.
    constexpr int scrollStrip = 20;
    const int areaWidth = width - scrollStrip, areaHeight = height - top - 4;
    if (areaWidth <= 0 || areaHeight <= 0)
        fail("the text area is empty");
    XImage *image = XGetImage(display, window, 0, top, areaWidth, areaHeight, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    std::unordered_map<unsigned long, int> counts;
    for (int y = 0; y < areaHeight; ++y) {
        for (int x = 0; x < areaWidth; ++x)
            ++counts[XGetPixel(image, x, y)];
    }
    const unsigned long masks[] = {image->red_mask, image->green_mask, image->blue_mask};
    XDestroyImage(image);
    unsigned long background = rootColour;
    int most = 0;
    for (const auto &[colour, count] : counts) {
        if (count > most)
            background = colour, most = count;
    }
    if (background == rootColour)
        return 0;
    int text = 0;
    for (const auto &[colour, count] : counts) {
        if (colour == rootColour)
            continue;
        for (const unsigned long mask : masks) {
            if (std::abs(channel(colour, mask) - channel(background, mask)) >= 160) {
                text += count;
                break;
            }
        }
    }
    return text;
}

int noteShown(Display *display, int width, int height, int top, int seconds, const std::string &keys,
              const std::string &title, char **command)
{
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase))
        fail("the display has no Damage");
    const int damageEvent = eventBase + XDamageNotify;
    const Window root = DefaultRootWindow(display);
    const unsigned long rootColour = screenPixel(display, 0, DisplayHeight(display, DefaultScreen(display)) / 2);
    XSelectInput(display, root, SubstructureNotifyMask);
    XDamageCreate(display, root, XDamageReportRawRectangles);
    XSync(display, False);
    const Clock::time_point start = Clock::now();
    const pid_t child = startQuietly(command);
    const Clock::time_point deadline = start + std::chrono::seconds(seconds);

    std::optional<Window> note;
    double mapped = -1, texted = -1;
    Clock::time_point nextLook = start;
    bool drawn = false;
    XEvent event;
    while (texted < 0 && Clock::now() < deadline) {
        // A frame comes as many rectangles: the screen is read once they are all in, and
        // every quarter second besides.
        const bool got = nextEvent(display, event, note ? std::min(deadline, nextLook) : deadline);
        if (got && event.type == MapNotify && !note) {
            note = findSized(display, event.xmap.window, child, width, height);
            if (note) {
                mapped = millisecondsSince(start);
                drawn = true;
            }
        } else if (got && event.type == damageEvent) {
            drawn = true;
        }
        if (!note || XPending(display) || !(drawn || Clock::now() >= nextLook))
            continue;
        if (textPixels(display, *note, width, height, top, rootColour) >= 10)
            texted = millisecondsSince(start);
        drawn = false;
        nextLook = Clock::now() + std::chrono::milliseconds(250);
    }

    double pressed = -1, board = -1;
    if (keys != "-") {
        requireXTest(display);
        const Chord chord = parseChord(display, keys);
        dropPendingEvents(display);
        const Clock::time_point pressAt = Clock::now();
        pressed = millisecondsSince(start);
        press(display, chord);
        std::optional<Window> shown;
        XRectangle area{};
        const Clock::time_point boardDeadline = pressAt + std::chrono::seconds(5);
        while (board < 0 && nextEvent(display, event, boardDeadline)) {
            if (event.type == MapNotify && !shown) {
                shown = findNamed(display, event.xmap.window, title);
                if (shown) {
                    XWindowAttributes where{};
                    XGetWindowAttributes(display, *shown, &where);
                    int x = 0, y = 0;
                    Window under = 0;
                    XTranslateCoordinates(display, *shown, root, 0, 0, &x, &y, &under);
                    area = XRectangle{short(x), short(y), (unsigned short)where.width, (unsigned short)where.height};
                }
            } else if (event.type == damageEvent && shown) {
                const XRectangle &drawnArea = reinterpret_cast<const XDamageNotifyEvent &>(event).area;
                if (drawnArea.x >= area.x && drawnArea.y >= area.y && drawnArea.x < area.x + area.width
                    && drawnArea.y < area.y + area.height)
                    board = millisecondsSince(start);
            }
        }
        if (shown) {
            // Closed the way it was opened, once a user would have looked at it.
            std::this_thread::sleep_until(pressAt + std::chrono::milliseconds(600));
            press(display, chord);
            bool hidden = false;
            const Clock::time_point closeDeadline = Clock::now() + std::chrono::seconds(5);
            while (!hidden && nextEvent(display, event, closeDeadline)) {
                XWindowAttributes now{};
                hidden = event.type == UnmapNotify
                         && (!XGetWindowAttributes(display, *shown, &now) || now.map_state != IsViewable);
            }
        }
    }
    std::printf("%d %lu %.1f %.1f %.1f %.1f\n", int(child), note ? *note : 0ul, mapped, texted, pressed, board);
    std::fflush(stdout);
    return 0;
}

// Through the system calls: glibc's own declarations of them are not C++ ready.
int pidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

bool pidfdSignal(int process, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0) == 0;
}

int endProcess(pid_t pid, int seconds)
{
    const int process = pidfdOpen(pid);
    if (process < 0)
        fail("no such process");
    const Clock::time_point start = Clock::now();
    if (!pidfdSignal(process, SIGTERM))
        fail("the process cannot be signalled");
    // The descriptor reads once the process has ended, reaped or not.
    pollfd ended{process, POLLIN, 0};
    if (::poll(&ended, 1, seconds * 1000) == 1) {
        std::printf("%.1f\n", millisecondsSince(start));
        return 0;
    }
    pidfdSignal(process, SIGKILL);
    ::poll(&ended, 1, 5000);
    std::printf("-1\n");
    return 0;
}

// A microphone as ALSA's `file` device reads it from a FIFO. The device answers each
// read with as many frames as asked for, whatever the FIFO held: a short read leaves
// the rest of the program's buffer as it was. So the sound goes in blocks of 1024
// frames (64 ms), a multiple of what a program here reads at once, at the pace they
// are spoken, as a sound card's periods come.
class Microphone {
public:
    static constexpr int rate = 16000;
    static constexpr int blockFrames = 1024;
    static constexpr int blockBytes = blockFrames * 2;
    static constexpr auto blockTime = std::chrono::microseconds(1'000'000LL * blockFrames / rate);

    Microphone(Display *display, int fifo)
        : m_display(display)
        , m_fifo(fifo)
        , m_current(XInternAtom(display, "_NET_CURRENT_DESKTOP", False))
        , m_next(Clock::now())
    {
        XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
        XSync(display, False);
    }

    // Bytes written and not yet read.
    int waiting() const
    {
        int bytes = 0;
        return ::ioctl(m_fifo, FIONREAD, &bytes) == 0 ? bytes : 0;
    }

    // Feeds one block of room noise at its time; while nothing reads, at most one block
    // waits, so a program that opens the device hears no older sound than that.
    void quiet()
    {
        const std::vector<std::int16_t> block = noise(blockFrames);
        waitForBlock();
        feed(block.data(), waiting() < blockBytes);
    }

    // Waits for the next block's time, watching the current desktop meanwhile (and the
    // standard input, when `input` is given: true once it has a line).
    bool waitForBlock(bool input = false)
    {
        while (true) {
            watchDesktop();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_next - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
            ::poll(fds, input ? 2 : 1, int(left) + 1);
            if (input && (fds[1].revents & (POLLIN | POLLHUP)))
                return true;
        }
    }

    void feed(const std::int16_t *block, bool write)
    {
        waitForBlock();
        // A block is written whole or not at all (it is smaller than PIPE_BUF); when
        // nothing has read for seconds, the FIFO is full and the block is lost.
        if (write && ::write(m_fifo, block, blockBytes) != blockBytes && errno != EAGAIN)
            fail("the microphone's FIFO cannot be written");
        m_next += blockTime;
        // Far behind (the machine stalled): the pace starts again from now.
        if (Clock::now() - m_next > std::chrono::seconds(1))
            m_next = Clock::now();
    }

    // True once nothing has read the device for five blocks running.
    bool idle()
    {
        int unread = 0;
        for (const Clock::time_point end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
            waitForBlock();
            unread = waiting() >= blockBytes ? unread + 1 : 0;
            if (unread == 5)
                return true;
            quiet();
        }
        return false;
    }

    // Prints how long after the end of speech in `path` the current desktop changed.
    void say(const char *path)
    {
        std::vector<std::int16_t> speech = readRecording(path);
        // The last sample louder than a hundredth of full scale ends the speech; room
        // noise before it makes that sample end a block, fed the moment it is spoken.
        std::size_t last = speech.size();
        while (last > 0 && std::abs(speech[last - 1]) < 328)
            --last;
        if (last == 0)
            fail("the recording holds no speech");
        const std::size_t lead = (blockFrames - last % blockFrames) % blockFrames;
        const std::vector<std::int16_t> before = noise(lead);
        speech.insert(speech.begin(), before.begin(), before.end());
        const std::vector<std::int16_t> after = noise((blockFrames - speech.size() % blockFrames) % blockFrames);
        speech.insert(speech.end(), after.begin(), after.end());
        const std::size_t endBlock = (lead + last) / blockFrames;

        // A program reads it once the FIFO is drained at every block for half a second.
        int drained = 0;
        for (const Clock::time_point end = Clock::now() + std::chrono::seconds(60); drained < 8;) {
            if (Clock::now() > end) {
                report("deaf -1");
                return;
            }
            waitForBlock();
            drained = waiting() == 0 ? drained + 1 : 0;
            quiet();
        }
        m_changed.reset();
        Clock::time_point spoken{};
        for (std::size_t block = 0; block * blockFrames < speech.size(); ++block) {
            feed(speech.data() + block * blockFrames, true);
            if (block + 1 == endBlock)
                spoken = Clock::now();
        }
        while (!m_changed && Clock::now() - spoken < std::chrono::seconds(6))
            quiet();
        if (!m_changed) {
            report("none -1");
            return;
        }
        char line[64];
        std::snprintf(line, sizeof line, "%.1f %ld",
                      std::chrono::duration<double, std::milli>(m_changed->first - spoken).count(), m_changed->second);
        report(line);
    }

private:
    std::vector<std::int16_t> noise(std::size_t frames)
    {
        std::vector<std::int16_t> samples(frames);
        for (auto &sample : samples)
            sample = std::int16_t(m_noise(m_random));
        return samples;
    }

    static void report(const char *line)
    {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }

    static std::vector<std::int16_t> readRecording(const char *path)
    {
        const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        struct stat about{};
        if (fd < 0 || ::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode) || about.st_size > 60 * rate * 2)
            fail("the recording is no plain file of at most a minute");
        std::vector<std::int16_t> samples(std::size_t(about.st_size) / 2);
        const ssize_t got = ::read(fd, samples.data(), samples.size() * 2);
        ::close(fd);
        if (got != ssize_t(samples.size() * 2))
            fail("the recording could not be read");
        return samples;
    }

    void watchDesktop()
    {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != PropertyNotify || event.xproperty.atom != m_current || m_changed)
                continue;
            const Clock::time_point at = Clock::now();
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            long desktop = -1;
            if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), m_current, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &count, &after, &data) == Success && data && count == 1)
                desktop = *reinterpret_cast<long *>(data);
            if (data)
                XFree(data);
            m_changed = std::pair(at, desktop);
        }
    }

    Display *m_display;
    int m_fifo;
    Atom m_current;
    Clock::time_point m_next;
    std::optional<std::pair<Clock::time_point, long>> m_changed;
    std::minstd_rand m_random{7};
    std::uniform_int_distribution<int> m_noise{-3, 3};
};

int microphone(Display *display, const char *path)
{
    // O_RDWR: the FIFO always has a writer, so a program opening the device never waits.
    const int fifo = ::open(path, O_RDWR | O_NONBLOCK);
    struct stat about{};
    if (fifo < 0 || ::fstat(fifo, &about) != 0 || !S_ISFIFO(about.st_mode))
        fail("the microphone needs a FIFO");
    Microphone microphone(display, fifo);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (true) {
        if (!microphone.waitForBlock(true)) {
            microphone.quiet();
            continue;
        }
        char text[4096];
        if (!std::fgets(text, sizeof text, stdin))
            return 0;
        line = text;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (line == "idle") {
            std::printf(microphone.idle() ? "idle\n" : "busy\n");
            std::fflush(stdout);
        } else if (line.starts_with("say ")) {
            microphone.say(line.c_str() + 4);
        } else {
            fail("the microphone takes \"idle\" or \"say RAW\"");
        }
    }
}

volatile sig_atomic_t ended = 0;

void onEnd(int)
{
    ended = 1;
}

int plainWindows(Display *display, int desktops, int perDesktop)
{
    const Window root = DefaultRootWindow(display);
    const Atom desktopAtom = XInternAtom(display, "_NET_WM_DESKTOP", False);
    // Applications name their process, so the tracking finds one on each desktop.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const long pid = getpid();
    const int screen = DefaultScreen(display);
    for (int desktop = 0; desktop < desktops; ++desktop) {
        for (int i = 0; i < perDesktop; ++i) {
            const unsigned long colour = 0x203040ul + 0x1f3d5bul * (desktop * perDesktop + i) % 0xffffff;
            const Window window = XCreateSimpleWindow(display, root, 40 + 120 * i, 40 + 60 * i, 640, 420, 0,
                                                      BlackPixel(display, screen), colour);
            const std::string name = "Window " + std::to_string(desktop + 1) + "." + std::to_string(i + 1);
            XStoreName(display, window, name.c_str());
            XClassHint hint{const_cast<char *>("figure-window"), const_cast<char *>("FigureWindow")};
            XSetClassHint(display, window, &hint);
            const long onDesktop = desktop;
            XChangeProperty(display, window, desktopAtom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&onDesktop), 1);
            XChangeProperty(display, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&pid), 1);
            XMapWindow(display, window);
        }
    }
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    std::signal(SIGTERM, onEnd);
    std::signal(SIGINT, onEnd);
    while (!ended) {
        XEvent event;
        nextEvent(display, event, Clock::now() + std::chrono::seconds(1));
    }
    return 0;
}

int holdServer(Display *display)
{
    XGrabServer(display);
    const Window root = DefaultRootWindow(display);
    const char names[] = "Held 1\0Held 2\0Held 3\0Held 4\0Held 5\0Held 6\0Held 7\0Held 8";
    XChangeProperty(display, root, XInternAtom(display, "_NET_DESKTOP_NAMES", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(names), int(sizeof names));
    XSync(display, False);
    std::printf("held\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    XUngrabServer(display);
    XSync(display, False);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        fail("usage: vorlune-watch windows|open|type|switch|tray|note|end|hold|microphone ...");
    // Ending a process needs no display, and nothing that delays the signal.
    if (std::string(argv[1]) == "end" && argc == 4)
        return endProcess(pid_t(std::atoi(argv[2])), std::atoi(argv[3]));
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        fail("cannot open the display");
    // Windows come and go while they are looked at.
    XSetErrorHandler(ignoreErrors);
    const std::string mode = argv[1];
    if (mode == "windows" && argc == 4)
        return plainWindows(display, std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "open" && argc == 5)
        return openRounds(display, argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "type" && argc == 5)
        return typeRounds(display, argv[2], argv[3], argv[4]);
    if (mode == "switch" && argc == 4)
        return switchRounds(display, argv[2], std::atoi(argv[3]));
    if (mode == "tray" && argc >= 3)
        return trayDock(display, argv + 2);
    if (mode == "note" && argc >= 9)
        return noteShown(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                         argv[6], argv[7], argv + 8);
    if (mode == "hold" && argc == 2)
        return holdServer(display);
    if (mode == "microphone" && argc == 3)
        return microphone(display, argv[2]);
    fail("usage: vorlune-watch windows DESKTOPS PER | open KEYS TITLE ROUNDS | type KEYS TITLE TEXT | switch KEYS "
         "ROUNDS | tray COMMAND [ARGS...] | note WIDTH HEIGHT TOP SECONDS KEYS TITLE COMMAND [ARGS...] | "
         "end PID SECONDS | hold | microphone FIFO");
}
