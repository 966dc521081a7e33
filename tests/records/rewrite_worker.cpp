// Sets an alarm on one message file again and again, as the alarm editor does, until killed.
// Usage: rewrite_worker <path>. Prints "done" after each rewrite.

#include "records/HeaderBlock.h"

#include <QCoreApplication>

#include <cstdio>

using namespace mailwick;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    const QString path = app.arguments().at(1);
    for (int i = 1;; ++i) {
        QByteArray block = readHeaderBlock(path);
        block = setHeaderField(block, QLatin1String(headerName::AlarmMode), QStringLiteral("1"));
        // Header blocks of two sizes in turn: every rewrite moves the body.
        const QString time = QString::number(i) + QString(i % 2 ? 0 : 300, QLatin1Char('x'));
        block = setHeaderField(block, QLatin1String(headerName::AlarmTime), time);
        if (!replaceHeaderBlock(path, block))
            return 1;
        std::puts("done");
        std::fflush(stdout);
    }
}
