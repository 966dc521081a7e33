#include "CommandLine.h"

#include <QRegularExpression>
#include <QStringList>

namespace mailwick {

QStringList programArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(decodeArgument(argv[i]));
    return arguments;
}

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
    if (is("-Resume"))
        return StartAction::Resume;
    if (is("-Quiet") || quietMinutes(argumentText))
        return StartAction::Quiet;
    if (!argumentText.contains(QLatin1Char('/')))
        return StartAction::Nothing;
    return StartAction::Notification;
}

std::optional<qint64> quietMinutes(const QString &argumentText)
{
    // Up to a year of minutes; anything else is not this switch.
    static const QRegularExpression form(QStringLiteral("^-quiet +(\\d{1,6})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(argumentText);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 minutes = match.captured(1).toLongLong();
    if (minutes > 366 * 24 * 60)
        return std::nullopt;
    return minutes;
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
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace mailwick
