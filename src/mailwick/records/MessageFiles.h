#pragma once

// Taking a message file over into the messages folder, and numbering face pictures.
//
// Both choose the first free "message_" number with an exclusive create, so two processes
// that pick a number at the same moment never share it and no existing file is replaced.
// The free number is found from one listing of the folder, however many messages it keeps.

#include "FileIdentity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace mailwick {

// "MSG" when the extension is empty, reads "error" or could not be part of a file name.
QString usableMessageExtension(const QString &extension);

// True when the file lies in the messages folder (or below it).
bool isInMessagesFolder(const QString &path);

// Moves the message file into the messages folder as "message_" + first free number + "." +
// extension and returns the new path. The copy is named only when whole and is flushed to
// disk before the original is deleted (and only while it is still the file copied), so a
// crash leaves a duplicate, never a loss and never a partial message. Returns the path
// unchanged when the file does not exist, already lies in the messages folder, or cannot be
// copied. The caller passes the `MessageFileExtension` setting (messageFileExtension() of
// settings/Settings.h). On a take-over, taken (when given) receives the new file's identity,
// which is what a later delete of it must present.
QString takeOverMessageFile(const QString &path, const QString &extension, FileIdentity *taken = nullptr);

// Writes the text as a new kept message, "message_" + first free number + "." + extension, in
// the messages folder, named only once whole and on the disk; returns its path, or nothing
// when it could not be written.
QString keepMessageText(const QByteArray &content, const QString &extension);

// Many messages kept at once (a flood of new mail): the folder is listed once and flushed to
// the disk once at the end, not once per message. The kept paths, in order, one for each
// message that could be written.
QStringList keepMessageTexts(const QList<QByteArray> &contents, const QString &extension);

// Many messages kept at once, each under the name announced for it beforehand: a copy is
// written whole without a name, and only once beforeNaming has taken its name and identity
// (and returned true) is it linked under that name. The messages are kept in order: the
// first failure (a full disk, a folder that refuses) ends the keeping, and error tells why.
struct NamedCopy {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
};
using BeforeNaming = std::function<bool(const QList<NamedCopy> &)>;
struct KeptTexts {
    QStringList paths; // one for each of the first messages, in order
    int error = 0;     // errno of the failure that stopped the keeping, 0 when all were kept
};
KeptTexts keepMessageTexts(const QList<QByteArray> &contents, const QString &extension,
                           const BeforeNaming &beforeNaming);

// Creates an empty "message_" + first free number + ".bmp" in the x-faces folder (making the
// folder when missing) and returns its path, for text2bitmap to fill; empty on failure.
QString createFacePictureFile();

} // namespace mailwick
