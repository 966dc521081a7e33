#pragma once

// "Mark as Read": what marks a told message read where it lives, one function a kind of
// origin. The watch registers the Maildir's, the account watch the IMAP one; an mbox has none,
// since marking a message there means rewriting the whole file under a mail program's feet.

#include "records/MailOrigin.h"

#include <QString>

#include <functional>

namespace mailwick {

// Marks the message read; false with a one-line reason in *problem when it could not.
using MarkReadFunction = std::function<bool(const MailOrigin &origin, QString *problem)>;

// Registers (or, with an empty function, removes) the marker of a kind of origin.
void setMarkRead(MailOrigin::Kind kind, MarkReadFunction mark);

// Whether Mark as Read is offered for a message from there: never for an mbox, nor for a kind
// nothing registered.
bool canMarkRead(const MailOrigin &origin);

// Marks it read through the registered function; false with the reason when it could not.
bool markRead(const MailOrigin &origin, QString *problem = nullptr);

} // namespace mailwick
