#pragma once

#include <QByteArrayView>
#include <QString>

namespace mailwick {

// Message files are bytes. Text taken from them is UTF-8 when it is valid UTF-8, else Latin-1,
// so a message in an 8-bit code page still shows every byte as some character.
QString decodeMessageText(QByteArrayView bytes);

} // namespace mailwick
