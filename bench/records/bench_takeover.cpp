// Takes message files over into a messages folder that already keeps many messages, and
// prints the time of one take-over next to its floor: one listing of that folder.
// Usage: bench_takeover [kept messages] [take-overs]

#include "records/Folders.h"
#include "records/MessageFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mailwick;

namespace {

// Takes the values by copy, so sorting leaves the caller's vector as it was; with an even count it
// returns the upper of the two middle values, e.g. {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Reads every name of the folder, as a take-over must at least do once.
double listingMs(const QByteArray &folder)
{
    QElapsedTimer timer;
    timer.start();
    DIR *dir = ::opendir(folder.constData());
    qint64 names = 0;
    while (::readdir(dir))
        ++names;
    ::closedir(dir);
    return names > 0 ? timer.nsecsElapsed() / 1e6 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int kept = args.size() > 1 ? args[1].toInt() : 100000;
    const int rounds = args.size() > 2 ? args[2].toInt() : 20;

    QTemporaryDir home;
    // Set before messagesFolder() is called, so the messages folder lies inside the temporary
    // home.
    qputenv("MAILWICK_HOME", QFile::encodeName(home.path()));
    const QString folder = messagesFolder();
    const QByteArray folderName = QFile::encodeName(folder);
    ::mkdir(folderName.constData(), 0700);
    std::printf("filling %d kept messages...\n", kept);
    for (int n = 1; n <= kept; ++n) {
        // Names run from message_1.MSG to message_<kept>.MSG.
        const QByteArray name = folderName + "message_" + QByteArray::number(n) + ".MSG";
        ::close(::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    }

    const QByteArray body = "From: Ann <ann@example.org>\nSubject: Hello\n\nA short message.\n";
    std::vector<double> takeOvers, listings;
    for (int i = 0; i < rounds; ++i) {
        const QString source = home.path() + QStringLiteral("/incoming.eml");
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
            return 1;
        file.close();
        // Listed just before each take-over, so both figures see the same folder, which grows by
        // one message each round.
        listings.push_back(listingMs(folderName));
        QElapsedTimer timer;
        timer.start();
        const QString taken = takeOverMessageFile(source, QStringLiteral("MSG"));
        takeOvers.push_back(timer.nsecsElapsed() / 1e6);
        // Each take-over must take the next number after the highest kept one. With kept 100000,
        // round 0 expects message_100001.MSG and round 1 expects message_100002.MSG.
        if (taken != folder + QStringLiteral("message_%1.MSG").arg(kept + 1 + i)) {
            std::fprintf(stderr, "unexpected number: %s\n", qPrintable(taken));
            return 1;
        }
    }
    std::printf("take-over into %d kept messages: %.2f ms (median of %d)\n", kept, median(takeOvers), rounds);
    std::printf("floor, one listing of the folder:  %.2f ms\n", median(listings));
    // Shows how many listings one take-over costs: a 3.00 ms take-over against a 1.50 ms listing
    // prints 2.0.
    std::printf("ratio: %.1f\n", median(takeOvers) / median(listings));
    return 0;
}
