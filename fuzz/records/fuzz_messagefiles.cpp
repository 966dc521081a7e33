// The three field readings of a message file and the header-block reading, on any file.

#include "FuzzSupport.h"

#include "records/HeaderBlock.h"
#include "records/MessageFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = fuzz::writeScratch(QStringLiteral("message.eml"), bytes);

    const mailwick::ModernDialogFields modern = mailwick::readModernDialogFields(path);
    const mailwick::ListFields list = mailwick::readListFields(path);
    const mailwick::HistoryFields history = mailwick::readHistoryFields(path);
    // A value never holds more than the file.
    for (const QString *value : {&modern.sender, &modern.subject, &modern.recipients, &modern.face,
                                 &modern.date, &list.sender, &list.subject, &list.date,
                                 &list.alarmTime, &history.sender, &history.date})
        fuzz::check(value->size() <= bytes.size(), "a field longer than its file");

    // The header block is the file's own first lines, up to an empty line.
    const QByteArray block = mailwick::readHeaderBlock(path);
    const std::optional<mailwick::HeaderEnd> end = mailwick::findHeaderEnd(bytes);
    if (end)
        fuzz::check(block == bytes.first(end->blockEnd), "header block differs from the file's");
    else
        fuzz::check(block.isEmpty(), "a header block without an empty line");
    for (const char *name : {"Subject", mailwick::headerName::AlarmMode, "x-face"})
        mailwick::headerField(block, QString::fromLatin1(name));
    return 0;
}
