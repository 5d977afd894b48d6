// The least a Qt 6 program does to switch desktops by voice: on Ctrl+Shift+Space it
// opens ALSA's default input device, decodes with pocketsphinx (the model Vorlune
// uses, a plain grammar of the phrases it is given, the decoder's end of speech after
// 0.15 s of quiet as Vorlune's) and, once the speech ends, switches to the desktop
// heard with a _NET_CURRENT_DESKTOP message to the window manager.
// Usage: anchor-voice PHRASE=DESKTOP...   (DESKTOP counted from 0, "next", or "-" for
// a phrase heard and not acted on)
#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <alsa/asoundlib.h>
#include <atomic>
#include <cstdio>
#include <pocketsphinx.h>

namespace {

long currentDesktop(Display *display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long desktop = 0;
    const Atom current = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
    if (XGetWindowProperty(display, DefaultRootWindow(display), current, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success
        && data && count == 1)
        desktop = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return desktop;
}

void switchTo(Display *display, long desktop)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow(display);
    event.xclient.message_type = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = desktop;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

// Listens until speech that is one of the phrases ends (at most 8 s); the phrase, or none.
QString listen(ps_decoder_t *decoder)
{
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, 0) < 0)
        return {};
    QString heard;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 16000, 1, 200000) == 0) {
        ps_start_utt(decoder);
        bool speaking = false;
        int16 samples[1024];
        for (int read = 0; read < 8 * 16000 && heard.isEmpty();) {
            const snd_pcm_sframes_t frames = snd_pcm_readi(pcm, samples, 1024);
            if (frames < 0) {
                if (snd_pcm_recover(pcm, int(frames), 1) < 0)
                    break;
                continue;
            }
            read += int(frames);
            ps_process_raw(decoder, samples, size_t(frames), FALSE, FALSE);
            if (ps_get_in_speech(decoder)) {
                speaking = true;
            } else if (speaking) {
                // The speech ended: a phrase, or a noise to listen past.
                speaking = false;
                ps_end_utt(decoder);
                int32 score = 0;
                if (const char *hypothesis = ps_get_hyp(decoder, &score))
                    heard = QString::fromUtf8(hypothesis);
                ps_start_utt(decoder);
            }
        }
        ps_end_utt(decoder);
    }
    snd_pcm_close(pcm);
    return heard;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QHash<QString, QString> desktops;
    QStringList phrases;
    for (const QString &argument : app.arguments().mid(1)) {
        const qsizetype equals = argument.indexOf(u'=');
        desktops.insert(argument.left(equals), argument.mid(equals + 1));
        phrases.append(argument.left(equals));
    }
    Display *display = XOpenDisplay(nullptr);
    Display *sender = XOpenDisplay(nullptr); // the listening thread's own connection
    const QByteArray model = "/usr/share/pocketsphinx/model/en-us";
    const QByteArray acoustic = model + "/en-us", dictionary = model + "/cmudict-en-us.dict";
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-dict",
                                   dictionary.constData(), "-logfn", "/dev/null", "-vad_postspeech", "15", nullptr);
    ps_decoder_t *decoder = config ? ps_init(config) : nullptr;
    const QByteArray grammar = "#JSGF V1.0;\ngrammar desktops;\npublic <said> = " + phrases.join(" | ").toUtf8()
                               + ";\n";
    if (!display || !sender || phrases.isEmpty() || !decoder
        || ps_set_jsgf_string(decoder, "desktops", grammar.constData()) < 0 || ps_set_search(decoder, "desktops") < 0) {
        std::fprintf(stderr, "anchor-voice: needs a display, the speech model and PHRASE=DESKTOP...\n");
        return 1;
    }
    const KeyCode space = XKeysymToKeycode(display, XK_space);
    XGrabKey(display, space, ControlMask | ShiftMask, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XFlush(display);

    // One listening at a time, beside the event loop; the switch is sent from it.
    std::atomic<bool> listening = false;
    QSocketNotifier keys(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(&keys, &QSocketNotifier::activated, [&] {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != KeyPress || listening.exchange(true))
                continue;
            QThread *thread = QThread::create([&] {
                const QString desktop = desktops.value(listen(decoder));
                bool number = false;
                const long index = desktop.toLong(&number);
                if (desktop == QLatin1String("next"))
                    switchTo(sender, currentDesktop(sender) + 1);
                else if (number)
                    switchTo(sender, index);
                listening = false;
            });
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            thread->start();
        }
    });
    return app.exec();
}
