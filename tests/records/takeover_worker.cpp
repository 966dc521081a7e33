// One of several processes that take message files over into one messages folder at the
// same moment. Usage: takeover_worker <source folder> <count> <tag> [lines per file]
// Prints "ready", waits for a line on standard input, then takes the files over and prints
// "source<TAB>new path" for each.

#include "records/MessageFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 5)
        return 2;
    const QString folder = args[1] + QLatin1Char('/');
    const int count = args[2].toInt();
    const QString tag = args[3];
    const int lines = args.size() == 5 ? args[4].toInt() : 2000;
    QDir().mkpath(folder);

    QStringList sources;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + tag + QLatin1Char('_') + QString::number(i) + QStringLiteral(".eml");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 3;
        // Large enough that a copy is not one write.
        const QByteArray line = (tag + QLatin1Char(' ') + QString::number(i)).toUtf8() + '\n';
        file.write("Subject: " + line + '\n');
        for (int k = 0; k < lines; ++k)
            file.write(line);
        sources.append(path);
    }

    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);

    QTextStream out(stdout);
    for (const QString &source : sources) {
        out << source << '\t' << mailwick::takeOverMessageFile(source, QStringLiteral("MSG")) << '\n';
        out.flush();
    }
    return 0;
}
