#include "CommandLine.h"

#include <QStringList>

namespace mailwick {

QStringList programArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(decodeArgument(argv[i]));
    return arguments;
}

namespace {

enum class QuietForm { None, Alone, Minutes, Wrong };

struct QuietReading {
    QuietForm form = QuietForm::None;
    qint64 minutes = 0;
};

bool startsWithWord(const QString &text, QLatin1String word)
{
    return text.startsWith(word, Qt::CaseInsensitive);
}

// "-Quiet" alone, "-Quiet" with blanks and whole minutes from 1 to a year, "-Resume" alone;
// any other text that starts with one of the two is Wrong: a user who typed it believes quiet
// time is on or over, so it is refused aloud rather than taken for nothing.
QuietReading readQuiet(const QString &text)
{
    const QLatin1String quiet("-quiet");
    const QLatin1String resume("-resume");
    if (startsWithWord(text, resume))
        return {text.size() == resume.size() ? QuietForm::Alone : QuietForm::Wrong, 0};
    if (!startsWithWord(text, quiet))
        return {};
    if (text.size() == quiet.size())
        return {QuietForm::Alone, 0};
    qsizetype i = quiet.size();
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    if (i == quiet.size() || i == text.size())
        return {QuietForm::Wrong, 0};
    // ASCII digits only, leading zeros skipped, so no count can overflow.
    qint64 minutes = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return {QuietForm::Wrong, 0};
        minutes = minutes * 10 + (c - u'0');
        if (minutes > kMaxQuietMinutes)
            return {QuietForm::Wrong, 0};
    }
    if (minutes < 1)
        return {QuietForm::Wrong, 0};
    return {QuietForm::Minutes, minutes};
}

} // namespace

StartAction classifyArguments(const QString &argumentText)
{
    const auto is = [&](const char *form) {
        return argumentText.compare(QLatin1String(form), Qt::CaseInsensitive) == 0;
    };
    if (argumentText.size() < 2 || is("/?"))
        return StartAction::Help;
    if (is("-Embedding"))
        return StartAction::Embedding;
    if (is("-Notify"))
        return StartAction::Notify;
    if (is("-About"))
        return StartAction::About;
    if (is("-Options"))
        return StartAction::Options;
    if (is("-Report"))
        return StartAction::Report;
    if (is("-Schedule"))
        return StartAction::Schedule;
    if (is("-Vantor"))
        return StartAction::Vantor;
    // Every text with "/" is notification switches, as the light start reads it.
    if (argumentText.contains(QLatin1Char('/')))
        return StartAction::Notification;
    switch (readQuiet(argumentText).form) {
    case QuietForm::Alone:
        return startsWithWord(argumentText, QLatin1String("-resume")) ? StartAction::Resume
                                                                       : StartAction::Quiet;
    case QuietForm::Minutes:
        return StartAction::Quiet;
    case QuietForm::Wrong:
        return StartAction::QuietUsage;
    case QuietForm::None:
        break;
    }
    return StartAction::Nothing;
}

std::optional<qint64> quietMinutes(const QString &argumentText)
{
    if (argumentText.contains(QLatin1Char('/')))
        return std::nullopt;
    const QuietReading reading = readQuiet(argumentText);
    if (reading.form != QuietForm::Minutes)
        return std::nullopt;
    return reading.minutes;
}

QString quietUsageLine()
{
    return QStringLiteral("Usage: mailwick -Quiet [MINUTES] | -Resume  (MINUTES: a whole number "
                          "from 1 to %1; without it, quiet until -Resume)")
        .arg(kMaxQuietMinutes);
}

QString helpText()
{
    const QStringList lines{
        QStringLiteral("Classic Dialog:"),
        QStringLiteral("/f=[sender] /t=[recipients] /s=[subject] /d=[date]"),
        QStringLiteral("example"),
        QStringLiteral("/usr/bin/mailwick \"/f=Ann Smith <ann@example.org>\" "
                       "\"/t=Bob Jones <bob@example.org>\" \"/s=hi!\""),
        QString(),
        QStringLiteral("Modern Dialog:"),
        QStringLiteral("/m=[message file path] /f=[sender] /t=[recipients] etc."),
        QStringLiteral("example"),
        QStringLiteral("/usr/bin/mailwick /m=/home/bob/Mail/messages/new.eml "
                       "/f=ann@example.org /t=bob@example.org"),
        QString(),
        QStringLiteral("Quiet Time:"),
        QStringLiteral("-Quiet [minutes, a whole number from 1 to %1] | -Resume").arg(kMaxQuietMinutes),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace mailwick
