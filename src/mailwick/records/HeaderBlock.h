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
// line (then the file has no fields for the alarm editor).
QByteArray readHeaderBlock(const QString &path);

// The value of the first line whose name (the text before its first colon) equals the name
// without regard to letter case: the text after the colon with the blanks at both ends
// removed. Empty when there is no such line.
QString headerField(QByteArrayView block, const QString &name);

// The block with every line of the field removed, folded continuation lines included, and
// "name: value" as its first line. Line ends follow the block's own style.
QByteArray setHeaderField(QByteArrayView block, const QString &name, const QString &value);

// Rewrites the file as the block, an empty line and the body that followed the file's first
// empty line (the whole file when it has none). The file stays the same file (its arrival
// time is kept), its line-end style is kept and the body is written back byte for byte.
// False, with the file as it was, when it cannot be read or written.
bool replaceHeaderBlock(const QString &path, QByteArrayView block);

} // namespace mailwick
