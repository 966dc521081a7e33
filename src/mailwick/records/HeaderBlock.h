#pragma once

// The header block of a message file and the operations the alarm editor builds on.
//
// The header block is the run of header lines from the top of the file up to the first empty
// line, each line with its line end; the empty line and the body follow it. Files with CR LF
// and with LF line ends both work, and a rewritten file keeps the line ends it had.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace mailwick {

namespace headerName {
inline constexpr char AlarmMode[] = "X-Alarm-Mode";
inline constexpr char AlarmTime[] = "X-Alarm-Time";
inline constexpr char AlarmInterval[] = "X-Alarm-Interval";
} // namespace headerName

enum class LineEnd { Lf, CrLf };

// The style of the first line end in the data; LF when there is none.
LineEnd lineEndStyle(QByteArrayView data);

struct HeaderEnd {
    qsizetype blockEnd;  // where the empty line starts: the size of the header block
    qsizetype bodyStart; // the first byte after the empty line
};
// The first empty line (LF or CR LF form, also as the very first line); none when missing.
std::optional<HeaderEnd> findHeaderEnd(QByteArrayView data);

// The header block of the file; empty when the file is missing, unreadable or has no empty
// line (then the file has no fields for the alarm editor). Read with bounded memory: a block
// over a megabyte, or a line over that, counts as no header block.
QByteArray readHeaderBlock(const QString &path);

// The value of the first line whose name (the text before its first colon) equals the name
// without regard to letter case: the text after the colon with the blanks at both ends
// removed. Empty when there is no such line.
QString headerField(QByteArrayView block, const QString &name);

// The block with every line of the field removed, folded continuation lines included, and
// "name: value" as its first line. Line ends follow the block's own style.
QByteArray setHeaderField(QByteArrayView block, const QString &name, const QString &value);

// Rewrites the file as the block, an empty line and the body that followed the file's header
// block (the whole file when readHeaderBlock finds none). The new file is written beside the
// old one and renamed over it, so a crash leaves one or the other whole; it keeps the old
// file's permissions, arrival time (fileCreationTime), line-end style and body, byte for
// byte, copied in bounded blocks. False, with the file as it was, when it cannot be read or
// written, or when the path is a link or no regular file.
bool replaceHeaderBlock(const QString &path, QByteArrayView block);

} // namespace mailwick
