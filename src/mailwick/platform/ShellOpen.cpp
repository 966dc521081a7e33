#include "ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace mailwick {

bool shellOpen(const QString &path)
{
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace mailwick
