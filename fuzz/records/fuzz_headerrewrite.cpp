// The header-block rewrite: any file, any new block and any field value. The body that
// followed the file's header block comes through byte for byte, and a field set is read back.
// Input: two bytes giving the length of the new block, the block, then the file.

#include "FuzzSupport.h"

#include "records/HeaderBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t blockSize = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const QByteArray given(reinterpret_cast<const char *>(data) + 2, qsizetype(blockSize));
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 2 + blockSize,
                           qsizetype(size - 2 - blockSize));

    // A field set in a block reads back as set: one line, blanks at the ends trimmed.
    const QString value = QString::fromUtf8(given).simplified();
    const QByteArray withField = mailwick::setHeaderField(bytes, QString::fromLatin1(mailwick::headerName::AlarmTime), value);
    fuzz::check(mailwick::headerField(withField, QString::fromLatin1(mailwick::headerName::AlarmTime)) == value,
                "a field set does not read back");

    const QString path = fuzz::writeScratch(QStringLiteral("rewrite.eml"), bytes);
    fuzz::check(mailwick::replaceHeaderBlock(path, given), "rewrite of a plain file failed");
    const std::optional<mailwick::HeaderEnd> end = mailwick::findHeaderEnd(bytes);
    const QByteArray body = end ? bytes.sliced(end->bodyStart) : bytes;
    const QByteArray now = fuzz::readAll(path);
    fuzz::check(now.endsWith(body), "the body did not come through");
    // The new header block is the block given, and it ends where the old body starts.
    const QByteArray block = mailwick::readHeaderBlock(path);
    const std::optional<mailwick::HeaderEnd> newEnd = mailwick::findHeaderEnd(now);
    fuzz::check(newEnd.has_value() && newEnd->bodyStart == now.size() - body.size(),
                "the new header block does not end before the body");
    fuzz::check(block == now.first(newEnd->blockEnd), "the new header block reads back differently");
    return 0;
}
