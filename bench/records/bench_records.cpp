// Reads fields from a message of about 30 MB, the size of a mail with large attachments, and
// prints how long each reading takes. Usage: bench_records [megabytes] [rounds]

#include "records/ArrivalTime.h"
#include "records/HeaderBlock.h"
#include "records/MessageFields.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

using namespace mailwick;

namespace {

// Builds a message of at least the given number of MiB, with the given line end. It has a header
// block, one base64-like part and, on every 50000th body line, a From line that sits past the end
// of the header block.
QByteArray makeMessage(qint64 megabytes, const char *eol)
{
    QByteArray message;
    const QByteArray end(eol);
    for (const char *line : {"Return-Path: <ann@example.org>", "From: Ann Smith <ann@example.org>",
                             "To: Bob <bob@example.net>", "Subject: Quarterly figures",
                             "Date: Tue, 4 Mar 2025 09:14:58 +0100", "MIME-Version: 1.0",
                             "Content-Type: multipart/mixed; boundary=\"b1\""})
        message += line + end;
    // The first blank line ends the message header; the part then opens with its own header and
    // blank line.
    message += end + "--b1" + end + "Content-Type: application/octet-stream" + end
        + "Content-Transfer-Encoding: base64" + end + end;
    // Base64-like lines of 76 characters, with a forwarded header now and then.
    QByteArray chunk(76, 'A');
    // The step of 7 through the 64 characters is coprime to 64, so a line holds all 64 once plus
    // 12 repeats.
    for (int i = 0; i < 76; ++i)
        chunk[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
    // 30 MB gives 31457280 bytes. Whole lines are added until that size is reached, so the message
    // ends a line and a boundary past it.
    const qint64 target = megabytes << 20;
    qint64 line = 0;
    while (message.size() < target) {
        if (++line % 50000 == 0)
            message += "From: forwarded" + QByteArray::number(line) + "@example.com" + end;
        message += chunk + end;
    }
    return message + "--b1--" + end;
}

// ru_maxrss is in kilobytes here, so dividing by 1024 gives MB. It is the peak of the whole
// process and never falls.
long long peakMegabytes()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void measure(const char *name, int rounds, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // After sorting, the median is the middle entry (the upper one for an even count) and best is
    // the first.
    std::printf("  %-34s median %8.2f ms   best %8.2f ms\n", name, times[times.size() / 2], times.front());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 30;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 7;
    QTemporaryDir dir;

    // The same readings run with LF and then CR LF line ends; each pass overwrites big.eml.
    for (const char *eol : {"\n", "\r\n"}) {
        const QString path = dir.path() + QStringLiteral("/big.eml");
        const QByteArray message = makeMessage(megabytes, eol);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(message);
        file.close();
        std::printf("%s message, %.1f MB:\n", eol[0] == '\n' ? "LF" : "CR LF", message.size() / 1048576.0);

        QString sink;
        // Each result is assigned to sink, so the call's output is used.
        measure("modern dialog rule (no face)", rounds, [&] { sink = readModernDialogFields(path).sender; });
        measure("list rule", rounds, [&] { sink = readListFields(path).sender; });
        measure("history rule", rounds, [&] { sink = readHistoryFields(path).sender; });
        measure("read header block", rounds, [&] { sink = headerField(readHeaderBlock(path), "Subject"); });
        // Each round starts from the file the previous round rewrote.
        measure("set alarm fields and rewrite", rounds, [&] {
            QByteArray block = readHeaderBlock(path);
            block = setHeaderField(block, QStringLiteral("X-Alarm-Mode"), QStringLiteral("3"));
            block = setHeaderField(block, QStringLiteral("X-Alarm-Time"), QStringLiteral("14:30:00"));
            replaceHeaderBlock(path, block);
        });
        measure("arrival time", rounds, [&] { sink = arrivalTime(path); });
        // Reading the whole file in one go gives a baseline beside the field readers.
        QElapsedTimer timer;
        timer.start();
        QFile whole(path);
        whole.open(QIODevice::ReadOnly);
        const qint64 size = whole.readAll().size();
        std::printf("  (reading the %lld bytes in one go: %.2f ms)\n", static_cast<long long>(size),
                    timer.nsecsElapsed() / 1e6);
    }

    // A gigabyte without a single line end (sparse: no disk space), read by each rule.
    const QString huge = dir.path() + QStringLiteral("/no-line-ends.eml");
    {
        QFile file(huge);
        file.open(QIODevice::WriteOnly);
        file.write("Subject: first\n");
        // Past its first 15 bytes, the file reads as zero bytes with no line end at all. On file
        // systems with sparse files it takes no disk blocks.
        file.resize(qint64(1) << 30);
    }
    // A rise in the peak between this line and the last one shows memory a rule took for this
    // file.
    std::printf("1 GB without line ends (peak memory of the process before: %lld MB):\n", peakMegabytes());
    QString sink;
    measure("modern dialog rule", 1, [&] { sink = readModernDialogFields(huge).subject; });
    measure("list rule", 1, [&] { sink = readListFields(huge).subject; });
    measure("read header block", 1, [&] { sink = QString::fromLatin1(readHeaderBlock(huge)); });
    measure("set alarm fields and rewrite", 1, [&] {
        replaceHeaderBlock(huge, setHeaderField(readHeaderBlock(huge), QStringLiteral("X-Alarm-Mode"),
                                                QStringLiteral("1")));
    });
    std::printf("  peak memory of the process after: %lld MB\n", peakMegabytes());
    return 0;
}
