#pragma once

#include <QString>

namespace mailwick {

// Header text as a mail program shows it: encoded words ("=?UTF-8?B?...?=",
// "=?iso-8859-1?Q?...?=") decoded into their characters. Text that holds no valid encoded word
// comes back unchanged. For display only: files, hand-over text and settings keep the raw text.
QString decodeEncodedWords(const QString &headerText);

} // namespace mailwick
