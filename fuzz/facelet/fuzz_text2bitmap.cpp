// text2bitmap on any face text: it always writes the whole 446-byte bitmap.

#include "FuzzSupport.h"

#include "Facelet.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size); // ends at the first NUL
    static const QByteArray path = QFile::encodeName(fuzz::scratchFolder() + QStringLiteral("/face.bmp"));
    fuzz::check(text2bitmap(text.c_str(), path.constData()) == 1, "text2bitmap failed");
    const QByteArray bitmap = fuzz::readAll(QString::fromLocal8Bit(path));
    fuzz::check(bitmap.size() == 446 && bitmap.startsWith("BM"), "not a whole bitmap");
    return 0;
}
