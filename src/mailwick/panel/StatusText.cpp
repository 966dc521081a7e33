/*
 * Builds the status icon's tool tip and picks the number its badge shows, both from one
 * PanelState. The tool tip is made of lines: the counts, then the newest sender and subject, then
 * the quiet time's end. Numbers and times follow the system locale.
 */
#include "StatusText.h"

#include <QLocale>
#include <QTimeZone>

namespace mailwick {

namespace {

constexpr qsizetype kLongest = 64; // characters of a sender or subject in the tool tip

// Whitespace is collapsed first, so a text of only spaces counts as empty and yields `none`. Past
// 64 characters it keeps 63, trims them and adds an ellipsis: a 100-character subject becomes 64
// characters.
QString shortened(QString text, const QString &none)
{
    text = text.simplified();
    if (text.isEmpty())
        return none;
    if (text.size() > kLongest)
        text = text.left(kLongest - 1).trimmed() + QChar(0x2026);
    return text;
}

} // namespace

int badgeCount(const PanelState &state)
{
    // The test is whether unread holds a value, not its size: an unread count of 0 shows 0, not
    // the kept count.
    return state.badgeUnread && state.unread ? *state.unread : state.count;
}

QString statusToolTip(const PanelState &state, const QDateTime &now)
{
    QString text = QStringLiteral("Mailwick: ");
    if (state.unread)
        text += *state.unread <= 0 ? QStringLiteral("no unread, ")
                                   : QStringLiteral("%1 unread, ").arg(QLocale::system().toString(*state.unread));
    if (state.count <= 0)
        text += QStringLiteral("no kept messages");
    else if (state.count == 1)
        text += QStringLiteral("1 kept message");
    else
        text += QStringLiteral("%1 kept messages").arg(QLocale::system().toString(state.count));
    // The Newest line appears only when a message is kept.
    if (state.count > 0)
        text += QStringLiteral("\nNewest: %1: %2")
                    .arg(shortened(state.newestSender, QStringLiteral("(no sender)")),
                         shortened(state.newestSubject, QStringLiteral("(no subject)")));
    if (state.quiet) {
        if (state.quietUntil <= 0) {
            text += QStringLiteral("\nQuiet until resumed");
        } else {
            // The end is read in now's time zone, so comparing the two dates matches the clock the
            // user sees.
            const QDateTime end = QDateTime::fromSecsSinceEpoch(state.quietUntil, now.timeZone());
            const QLocale locale = QLocale::system();
            text += QStringLiteral("\nQuiet until %1")
                        .arg(end.date() == now.date() ? locale.toString(end.time(), QLocale::ShortFormat)
                                                      : locale.toString(end, QLocale::ShortFormat));
        }
    }
    return text;
}

} // namespace mailwick
