// Writes a place of a dialog (DialogTop and DialogLeft, both the same number) again and
// again, as crowds of dialogs do, until killed; taking turns as the program does. Prints "done" after each write.

#include "platform/FileLock.h"
#include "settings/Settings.h"

#include <QCoreApplication>

#include <cstdio>

using namespace mailwick;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // As the program's processes write: taking turns first.
    setSettingsWriteTurn([] { return std::make_shared<FileLock>(settingsWriteLockPath()); });
    for (int i = 1;; ++i) {
        const QString n = QString::number(i);
        if (!writeSettings({{setting::DialogTop, n}, {setting::DialogLeft, n}}))
            return 1;
        std::puts("done");
        std::fflush(stdout);
    }
}
