/*
 * Drives the xrandr tool to lay two monitors over one output, and to take them off again. The
 * constructor reads the output's name, size and primary flag from xrandr's listing, and the later
 * steps build on those. Changes to the monitor list are followed by a change of the primary
 * output, except in removeRight(), so that clients look again.
 */
#include "support/SplitScreen.h"

#include "support/LiveDesktop.h"

#include <QProcess>
#include <QRegularExpression>

namespace vorlune::test {

namespace {

QByteArray xrandr(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    // A hung xrandr is killed after ten seconds and gives empty output, as a failing one does; the
    // constructor then finds no match and isSplit() stays false.
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// "left 640/170x800/212+0+0": millimetres made up at about 96 dots per inch.
QString monitorGeometry(const QRect &frame)
{
    // Integer division rounds down: 640 pixels give 169 mm, 800 give 211.
    return QStringLiteral("%1/%2x%3/%4+%5+%6")
        .arg(frame.width())
        .arg(frame.width() * 254 / 960)
        .arg(frame.height())
        .arg(frame.height() * 254 / 960)
        .arg(frame.x())
        .arg(frame.y());
}

} // namespace

SplitScreen::SplitScreen()
{
    // "screen connected primary 1280x800+0+0 0mm x 0mm"
    static const QRegularExpression connected(QStringLiteral(R"(^(\S+) connected (primary )?(\d+)x(\d+)\+0\+0)"),
                                              QRegularExpression::MultilineOption);
    const auto match = connected.match(QString::fromLocal8Bit(xrandr({})));
    if (!match.hasMatch())
        return;
    m_output = match.captured(1).toLocal8Bit();
    m_wasPrimary = !match.captured(2).isEmpty();
    // Must be set before left() and right() are used. The right half takes the odd pixel: a width
    // of 1281 splits into 640 and 641.
    m_size = QSize(match.captured(3).toInt(), match.captured(4).toInt());
    m_split = run({"xrandr", "--setmonitor", "left", monitorGeometry(left()), QString::fromLocal8Bit(m_output)}) == 0
              && addRight();
}

SplitScreen::~SplitScreen()
{
    if (m_output.isEmpty())
        return;
    // Both monitors go before the primary output changes, so clients that react to that change
    // find the whole screen. This also runs after a split that failed halfway, because m_output is
    // already set by then.
    run({"xrandr", "--delmonitor", "right"});
    run({"xrandr", "--delmonitor", "left"});
    if (m_wasPrimary)
        tellClients();
    else
        run({"xrandr", "--noprimary"}); // a screen change too
    letWindowManagerRead();
}

::testing::AssertionResult SplitScreen::letWindowManagerRead() const
{
    if (windowManagerName() == "openbox" || windowManagerName() == "icewm")
        return ::testing::AssertionSuccess();
    return LiveDesktop().restartWindowManager();
}

bool SplitScreen::removeRight()
{
    return run({"xrandr", "--delmonitor", "right"}) == 0;
}

bool SplitScreen::addRight()
{
    return run({"xrandr", "--setmonitor", "right", monitorGeometry(right()), "none"}) == 0 && tellClients();
}

bool SplitScreen::tellClients() const
{
    // A change of the primary output is a screen change every client hears of.
    return run({"xrandr", "--noprimary"}) == 0
           && run({"xrandr", "--output", QString::fromLocal8Bit(m_output), "--primary"}) == 0;
}

} // namespace vorlune::test
