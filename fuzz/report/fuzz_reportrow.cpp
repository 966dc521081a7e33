// A report row built from any field texts: the fields shown decoded, the raw ones kept, the
// sent time and the alarm column. Input: subject, sender, recipients, date and alarm time,
// one a line.

#include "FuzzSupport.h"

#include "records/EncodedWords.h"
#include "records/TextDecoding.h"
#include "report/ReportFields.h"
#include "report/ReportModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    QString field[5];
    for (qsizetype i = 0; i < 5 && i < lines.size(); ++i)
        field[i] = mailwick::decodeMessageText(lines[i]);

    mailwick::ReportRow row;
    row.setFields(field[0], field[1], field[2], field[3]);
    for (int f = 0; f < mailwick::ReportRow::FieldCount; ++f) {
        const auto which = mailwick::ReportRow::Field(f);
        fuzz::check(row.field(which) == mailwick::decodeEncodedWords(field[f]), "a field shown wrongly");
        if (f < mailwick::ReportRow::Date)
            fuzz::check(row.fieldAsRead(which) == field[f], "a field as read lost");
    }
    const QDateTime sent = mailwick::sentDateTime(field[3]);
    fuzz::check(mailwick::reportDateTimeText(sent, QDate(2026, 12, 13)).isEmpty() != sent.isValid(),
                "a sent time shown without a time, or none shown for one");
    const QString alarm = mailwick::alarmColumnText(field[4]);
    fuzz::check(alarm == field[4] || alarm == mailwick::kNoAlarm, "an alarm column of another text");
    mailwick::isDateOrTime(field[4]);
    return 0;
}
