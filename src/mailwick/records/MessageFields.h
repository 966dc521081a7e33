#pragma once

// The three ways the windows read fields from a message file. Each scans every line of the
// whole file, body included; they differ in letter case, in which match wins and in the
// fields they take. Values are the rest of the line after the prefix with the continuation
// lines that fold it (lines that start with a blank or a tab), unfolded as RFC 5322 says:
// the line breaks go, the blanks stay. Encoded words are left for the windows to decode.

#include <QString>

namespace mailwick {

// Modern dialog rule: "From: ", "Subject: ", "To: ", "X-Face: ", "Date: " in any letter case;
// a field is filled only while it is empty, so the first match wins and a field the request
// already carried is kept. The X-Face value keeps its line breaks (joined by LF, as they
// stand), as the face decoder reads it.
struct ModernDialogFields {
    QString sender;
    QString subject;
    QString recipients;
    QString face; // X-Face
    QString date;
};
// Fills the empty fields of `given` from the file; a missing file leaves them as they are.
ModernDialogFields readModernDialogFields(const QString &path, ModernDialogFields given = {});

// The list and history rules read fields for display only: each value is cut to this many
// bytes, more than a row shows on the widest screen; the file keeps the whole text.
inline constexpr qsizetype kShownFieldLimit = 2000;

// List rule of the report window: "From: ", "Subject: ", "To: ", "X-Alarm-Mode: ",
// "X-Alarm-Time: ", "X-Alarm-Interval: ", "Date: " in exactly that case; the last match wins.
// Mode and interval are 16-bit numbers; a value that does not convert leaves the number as
// it was.
struct ListFields {
    QString sender;
    QString subject;
    QString recipients;
    qint16 alarmMode = 0;
    QString alarmTime;
    qint16 alarmInterval = 0;
    QString date;
};
ListFields readListFields(const QString &path);
// The same from a file already open for reading, from where it stands, no further than size
// bytes (the size the caller found when it asked about the file); the caller closes it.
ListFields readListFields(int fd, qint64 size);

// History rule of the ticker: "From: ", "Subject: ", "To: ", "CC: ", "Date: ", the first
// prefix in that order deciding for a line; "CC: " in any letter case, the others exactly.
// The last match wins; a CC whose value is not blank extends the recipients with ", " and
// the value.
struct HistoryFields {
    QString sender;
    QString subject;
    QString recipients;
    QString date;
};
HistoryFields readHistoryFields(const QString &path);

// A header number read as a 16-bit integer: blanks around it, an optional sign and an
// optional fraction (rounded half to even); empty when the text is no such number or does
// not fit 16 bits.
bool toInt16(const QString &text, qint16 &value);

} // namespace mailwick
