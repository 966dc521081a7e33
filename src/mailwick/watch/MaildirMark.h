#pragma once

// Marking a Maildir message read, as a mail reader does: the file renamed from new/ to cur/
// with the seen flag in its info (":2,S"), or the S added to the flags it has in cur/. The one
// write Mailwick makes to a mailbox, and only when the user asks for it: nothing is copied,
// no other file is touched and no file is ever replaced.

#include <QByteArray>
#include <QString>

namespace mailwick {

// The file name with S among its flags, which stay in ASCII order as Maildir wants them; empty
// for an info Maildir does not define (not "2,"), which is left alone.
QByteArray maildirSeenName(const QByteArray &fileName);

// Marks the message at path (a file in new/ or cur/ of a Maildir) read. A message that a
// reader moved meanwhile is found in cur/ by its unique name; one that is seen already is left
// as it is. False with a one-line reason when it is gone, the name it would take is taken, or
// the rename fails.
bool markMaildirMessageRead(const QString &path, QString *problem);

} // namespace mailwick
