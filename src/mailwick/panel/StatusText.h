#pragma once

// What the status icon says: the count of kept messages and of unread mail, the newest kept
// message's sender and subject, and until when a quiet time lasts.

#include <QDateTime>
#include <QString>

#include <optional>

namespace mailwick {

struct PanelState {
    int count = 0;
    QString newestSender; // as shown (encoded words decoded)
    QString newestSubject;
    bool quiet = false;
    qint64 quietUntil = 0; // seconds since 1970; 0: until resumed
    // Unread mail in the watched Maildirs and the accounts; none while nothing counts it.
    std::optional<int> unread = {};
    bool badgeUnread = true; // BadgeShows: the badge counts the unread mail where it is counted
    friend bool operator==(const PanelState &, const PanelState &) = default;
};

// What the badge counts: the unread mail when it is chosen and counted, else the kept messages.
int badgeCount(const PanelState &state);

// "Mailwick: 3 kept messages" ("Mailwick: 2 unread, 3 kept messages" where unread mail is
// counted), then "Newest: SENDER: SUBJECT", then "Quiet until 15:30" (the
// date too when the end is on another day than now's) or "Quiet until resumed". The count
// stands on the first line alone, so no panel mistakes a sender's <address> for markup.
QString statusToolTip(const PanelState &state, const QDateTime &now);

} // namespace mailwick
