#pragma once

// What the status icon says: the count of kept messages, the newest one's sender and subject,
// and until when a quiet time lasts.

#include <QDateTime>
#include <QString>

namespace mailwick {

struct PanelState {
    int count = 0;
    QString newestSender; // as shown (encoded words decoded)
    QString newestSubject;
    bool quiet = false;
    qint64 quietUntil = 0; // seconds since 1970; 0: until resumed
    friend bool operator==(const PanelState &, const PanelState &) = default;
};

// "Mailwick: 3 kept messages", then "Newest: SENDER: SUBJECT", then "Quiet until 15:30" (the
// date too when the end is on another day than now's) or "Quiet until resumed". The count
// stands on the first line alone, so no panel mistakes a sender's <address> for markup.
QString statusToolTip(const PanelState &state, const QDateTime &now);

} // namespace mailwick
