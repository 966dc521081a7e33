#pragma once

// The whole of a told message whose kept copy holds only its start (an account's message:
// its header and the first part of its body). The subject link asks for it where it lives
// (without marking it seen) and opens that; the account watch registers the fetch.

#include "Request.h"
#include "records/MailOrigin.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace mailwick {

// Fetches the message; done runs later on the window thread with its text, or with nothing
// and why.
using WholeMessageFetch =
    std::function<void(const MailOrigin &origin, std::function<void(const QByteArray &text, const QString &problem)> done)>;

// Registers (or, with an empty function, removes) the fetch of a kind of origin.
void setWholeMessageFetch(MailOrigin::Kind kind, WholeMessageFetch fetch);

// What the subject link of the request's dialog calls before it opens anything: it gives
// open the path of a file that holds the whole message (in the cache folder), or the kept
// copy's path (copyPath) when the message cannot be fetched. Empty when the copy is whole.
using OpenWhole = std::function<void(const QString &copyPath, std::function<void(const QString &path)> open)>;
OpenWhole wholeMessageFor(const Request &request);

} // namespace mailwick
