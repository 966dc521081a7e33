#pragma once

// The pure part of a notification request: how the fields of one NovaPoruka call come to be,
// and which window shows them.

#include "records/FileIdentity.h"
#include "records/MailOrigin.h"

#include <QString>

#include <optional>

namespace mailwick {

struct NotificationSwitches;

enum RequestOption : qint32 {
    OptionArguments = 0,
    OptionMessageText = 1, // 1 and 2 behave the same
    OptionMessageText2 = 2,
    OptionHandOver = 3,
    OptionTrayPlugin = 4,
};

// What asks for the window: a message, or a reminder whose alarm came due for a message
// that is kept already.
enum class RequestKind { Message, Reminder };

// The fields of one request, whichever road brought them (NovaPoruka's SadrzajPoruke, strOd,
// strPredmet, strZa, strDatum, DatPoruka and CustomSkin).
struct RequestFields {
    QString messageText;
    QString sender;
    QString subject;
    QString recipients;
    QString date;
    QString messagePath;
    QString skin;
};

// One request, whichever way it came in (first start, hand-over, the bus, a reminder, the
// watch, the report's re-notify), made once there and passed whole to openNotification.
struct Request {
    RequestFields fields;
    qint32 option = OptionArguments;
    RequestKind kind = RequestKind::Message;
    qint64 reminderDue = 0; // a reminder: the minute it came due (seconds since 1970)
    // The message file as it was once taken over into the messages folder: a delete must
    // present it, so that a file which took its name since is spared.
    std::optional<FileIdentity> taken = {};
    // Where the message is in the user's mail, when the watch or an account found it.
    std::optional<MailOrigin> origin = {};
};

// A request for a message file, as the watch, the reminders and the report's re-notify make.
Request requestForFile(const QString &messagePath);

enum class DialogKind { Modern, Classic };

// The six fields the notification switches give; the message text stays as it is.
void applySwitches(RequestFields &fields, const NotificationSwitches &switches);

// Option 3: the fields from a hand-over text, read like the command line but without
// "type=" and without trimming the skin name. They replace the arguments.
void applyHandOverText(RequestFields &fields, const QString &commandLine);

// Options 1 and 2: the header lines of the message text, the match nearest the top winning.
// Every line counts, not only those of the header block; CR LF and LF both end a line.
void applyMessageText(RequestFields &fields);

// Longer than 40 characters: the first 40 and "...".
QString shortenField(const QString &text);
void shortenFields(RequestFields &fields);

// The modern dialog for an existing message file or a tray plug-in, else the classic dialog.
DialogKind chooseDialog(const QString &messagePath, qint32 option);

} // namespace mailwick
