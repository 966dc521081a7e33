/*
 * Holds one marker per origin kind in a static hash keyed by the kind's integer value. An empty
 * function removes the entry, and mbox origins are refused whatever is registered. markRead calls
 * a copy of the marker and supplies a reason on failure.
 */
#include "MarkRead.h"

#include <QHash>

namespace mailwick {

namespace {

QHash<int, MarkReadFunction> &markers()
{
    static QHash<int, MarkReadFunction> registered;
    return registered;
}

} // namespace

void setMarkRead(MailOrigin::Kind kind, MarkReadFunction mark)
{
    if (mark)
        markers().insert(int(kind), std::move(mark));
    else
        markers().remove(int(kind));
}

bool canMarkRead(const MailOrigin &origin)
{
    return origin.kind != MailOrigin::Kind::Mbox && markers().contains(int(origin.kind));
}

bool markRead(const MailOrigin &origin, QString *problem)
{
    QString reason;
    // Copied: a marker may unregister itself (its watch ending) while it runs.
    const MarkReadFunction mark = canMarkRead(origin) ? markers().value(int(origin.kind)) : MarkReadFunction();
    const bool done = mark ? mark(origin, &reason) : false;
    if (!mark)
        reason = QStringLiteral("this message cannot be marked as read from here");
    // A marker that failed without giving a reason still yields a generic one, so a failure never
    // leaves the problem empty.
    if (!done && problem)
        *problem = reason.isEmpty() ? QStringLiteral("it could not be marked as read") : reason;
    return done;
}

} // namespace mailwick
