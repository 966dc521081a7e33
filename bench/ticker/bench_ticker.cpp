// How long the history ticker takes to put its window on the screen (exec to mapped window)
// over a messages folder of 100,000 kept messages, and how much memory its process takes,
// beside its floor: the same start over an empty messages folder.
// Needs an X server of its own: xvfb-run -a -s "-screen 0 1280x960x24 -noreset" build/bin/bench_ticker [mailwick] [messages]
#include "MappedWindow.h"
#include "WindowSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace mailwick;
using namespace mailwick::bench;

namespace {

const QString kTitle = QStringLiteral("New Mail Vantor");
constexpr double kAimMs = 300;

// Messages as a mail program saves them: a dozen header lines and a body of a few KB, every
// 2000th of 1 MB (as bench_report writes them).
void writeMessage(const std::string &path, int i, size_t bodySize, std::mt19937 &random)
{
    std::string text;
    text.reserve(bodySize + 600);
    text += "Return-Path: <sender" + std::to_string(i % 977) + "@example.org>\r\n";
    text += "From: Sender Number " + std::to_string(i % 977) + " <sender" + std::to_string(i % 977)
        + "@example.org>\r\n";
    text += "To: Recipient <me@example.net>\r\n";
    text += "Subject: Message " + std::to_string(random() % 100000) + " about the weekly figures\r\n";
    text += "Date: Tue, 14 Dec 2004 " + std::to_string(random() % 24) + ":"
        + std::to_string(10 + random() % 50) + ":33 +0100\r\n";
    text += "Message-ID: <" + std::to_string(i) + ".4711@mail.example.org>\r\n";
    text += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n";
    static const char line[] = "The quick brown fox jumps over the lazy dog, and the figures follow.\r\n";
    while (text.size() < bodySize)
        text += line;
    std::ofstream(path, std::ios::binary) << text;
}

// Past the first summaries' turn would take seconds; the opening is what counts.
bool measure(const QString &program, Figures &f)
{
    return measureOpening(program, {QStringLiteral("-Vantor")}, kTitle, std::chrono::seconds(60), 300, f);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!haveDisplay(argv[0]))
        return 2;
    const QString program = programToStart(argc, argv);
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    const ScratchFolders empty;
    const QString emptyHome = qEnvironmentVariable("MAILWICK_HOME");
    QDir(emptyHome).mkpath(QStringLiteral("messages"));
    const ScratchFolders full;
    const QString fullHome = qEnvironmentVariable("MAILWICK_HOME");
    QDir(fullHome).mkpath(QStringLiteral("messages"));

    if (!noneOpen({kTitle}))
        return 2;

    std::printf("writing %d messages (4 KB on average, every 2000th of 1 MB) ...\n", count);
    std::fflush(stdout);
    const std::string folder = QFile::encodeName(fullHome + QStringLiteral("/messages/")).toStdString();
    std::mt19937 random(1);
    std::uniform_int_distribution<size_t> size(1000, 7000);
    for (int i = 1; i <= count; ++i)
        writeMessage(folder + "message_" + std::to_string(i) + ".msg", i,
                     i % 2000 == 0 ? (1u << 20) : size(random), random);

    // Taken in turns, so a load that comes and goes on the machine falls on both alike.
    Figures floor, ticker;
    for (int i = 0; i < 7; ++i) {
        qputenv("MAILWICK_HOME", QFile::encodeName(emptyHome));
        if (!measure(program, floor)) {
            std::fprintf(stderr, "no ticker appeared over the empty folder\n");
            return 1;
        }
        qputenv("MAILWICK_HOME", QFile::encodeName(fullHome));
        if (!measure(program, ticker)) {
            std::fprintf(stderr, "no ticker appeared over %d messages\n", count);
            return 1;
        }
    }

    std::printf("floor: ticker over an empty folder     exec to mapped: median %7.1f ms   peak memory: median %6.1f MB\n",
                median(floor.mapped), median(floor.peakMb));
    std::printf("ticker over %6d kept messages       exec to mapped: median %7.1f ms   peak memory: median %6.1f MB\n",
                count, median(ticker.mapped), median(ticker.peakMb));
    std::printf("ticker / floor: time %.2f (%.0f ms above it; aim: up within %.0f ms), memory %.2f (%.0f bytes a message above it)\n",
                median(ticker.mapped) / median(floor.mapped), median(ticker.mapped) - median(floor.mapped),
                kAimMs, median(ticker.peakMb) / median(floor.peakMb),
                (median(ticker.peakMb) - median(floor.peakMb)) * 1024 * 1024 / count);
    return 0;
}
