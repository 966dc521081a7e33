/*
 * Tests how the program reads its command line. classifyArguments maps the joined argument text to
 * a StartAction, and the Qt-free light start (lightAction, notificationType on std::string) is
 * checked against it wherever it answers. quietMinutes bounds the -Quiet minutes. parseSwitches
 * splits "/x=" switches into NotificationSwitches fields, and decodeArgument turns raw bytes into
 * text, checked against a Qt-based reference. Further tests check that
 * argumentText/fromArgumentText hand the same text over and that the help text matches the usage
 * text and its examples parse.
 */
#include "TestEnvironment.h"
#include "app/CommandLine.h"
#include "app/LightAction.h"
#include "app/LightStart.h"
#include "app/Usage.h"
#include "QtReadings.h"
#include "records/SwitchText.h"

using namespace mailwick;

// Lets StartAction serve as a QTest data column.
Q_DECLARE_METATYPE(mailwick::StartAction)

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void classify_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<StartAction>("action");
        QTest::addColumn<bool>("light"); // told by the light start, without Qt
        QTest::addRow("empty") << "" << StartAction::Help << false;
        QTest::addRow("one character") << "x" << StartAction::Help << false;
        QTest::addRow("slash question") << "/?" << StartAction::Help << false;
        QTest::addRow("dash question") << "-?" << StartAction::Help << false;
        // Anything after "-?" turns help into Nothing, and the light start answers this case
        // itself.
        QTest::addRow("dash question and more") << "-? x" << StartAction::Nothing << true;
        QTest::addRow("embedding") << "-Embedding" << StartAction::Embedding << false;
        QTest::addRow("notify lower case") << "-notify" << StartAction::Notify << false;
        QTest::addRow("about any case") << "-aBOUT" << StartAction::About << false;
        QTest::addRow("options") << "-Options" << StartAction::Options << false;
        QTest::addRow("report") << "-REPORT" << StartAction::Report << false;
        QTest::addRow("schedule") << "-schedule" << StartAction::Schedule << false;
        QTest::addRow("vantor") << "-Vantor" << StartAction::Vantor << false;
        QTest::addRow("about with a switch") << "-about /m=x" << StartAction::Notification << true;
        QTest::addRow("word without slash") << "hello" << StartAction::Nothing << true;
        // The trailing blank spoils the exact switch match, so the text is not treated as About.
        QTest::addRow("about with trailing blank") << "-about " << StartAction::Nothing << true;
        QTest::addRow("switches") << "/f=a" << StartAction::Notification << true;
        QTest::addRow("quiet") << "-Quiet" << StartAction::Quiet << false;
        QTest::addRow("quiet for minutes") << "-quiet 30" << StartAction::Quiet << false;
        QTest::addRow("quiet for a minute") << "-Quiet 1" << StartAction::Quiet << false;
        // 525600 minutes is 365 days, the upper bound; the rows below refuse one more.
        QTest::addRow("quiet for a year") << "-Quiet 525600" << StartAction::Quiet << false;
        QTest::addRow("quiet with a switch") << "-Quiet /m=x" << StartAction::Notification << true;
        QTest::addRow("resume") << "-RESUME" << StartAction::Resume << false;
        // Whatever else follows the two is refused aloud, by the windows part.
        const char *const refused[] = {
            "-Quiet 0", "-Quiet -5", "-Quiet abc", "-Quiet 1.5", "-Quiet +5", "-Quiet 5 5",
            "-Quiet 99999999999999999999", "-Quiet 600000", "-Quiet 525601", "-Quiet 527040",
            "-Resume now", "-Quiet ", "-Resume ", "-Quietly", "-quiet5", "-Quiet 5\n", "-Quiet\t5",
            "-Quiet 0x10", "-Quiet 1e3"};
        for (const char *text : refused) {
            // Newlines and tabs are escaped so each row name stays on one line.
            const QByteArray name = QByteArray(text).replace("\n", "\\n").replace("\t", "\\t");
            QTest::addRow("refused: %s", name.constData()) << text << StartAction::QuietUsage << false;
        }
        // Only ASCII digits count as minutes.
        QTest::addRow("refused: Arabic-Indic digit") << QStringLiteral("-Quiet \u0665") << StartAction::QuietUsage << false;
        // Letters beyond ASCII fold to a switch's own, and "$" matches before a last line feed:
        // the light start leaves such texts to the windows part.
        QTest::addRow("long s folds to s") << QStringLiteral("-\u017Fchedule") << StartAction::Schedule << false;
        // Plain words give Nothing either way, but with non-ASCII letters the light start says
        // Other and leaves the text to the windows part.
        QTest::addRow("accented word") << QStringLiteral("h\u00E9llo") << StartAction::Nothing << false;
        QTest::addRow("one accented letter") << QStringLiteral("\u00E9") << StartAction::Help << false;
        QTest::addRow("accented switches") << QStringLiteral("/s=\u00E9t\u00E9") << StartAction::Notification << true;
    }

    void quietMinutesOfTheSwitch_data()
    {
        QTest::addColumn<QString>("text");
        // -1 stands in for the empty optional, matching value_or(-1) below.
        QTest::addColumn<qint64>("minutes"); // -1: none
        QTest::addRow("alone: until resumed") << "-Quiet" << qint64(-1);
        QTest::addRow("minutes") << "-Quiet 45" << qint64(45);
        QTest::addRow("any case") << "-qUIET 45" << qint64(45);
        QTest::addRow("several blanks") << "-Quiet   5" << qint64(5);
        QTest::addRow("leading zeros") << "-Quiet 0007" << qint64(7);
        QTest::addRow("a year") << "-Quiet 525600" << qint64(525600);
        // Zero is refused, giving no value rather than meaning "until resumed".
        QTest::addRow("zero is refused, not unlimited") << "-Quiet 0" << qint64(-1);
        QTest::addRow("a minute past a year") << "-Quiet 525601" << qint64(-1);
        QTest::addRow("a digit of another script") << QStringLiteral("-Quiet \u0665") << qint64(-1);
        QTest::addRow("with a switch") << "-Quiet 5 /m=x" << qint64(-1);
    }
    void quietMinutesOfTheSwitch()
    {
        QFETCH(QString, text);
        QFETCH(qint64, minutes);
        QCOMPARE(quietMinutes(text).value_or(-1), minutes);
    }
    void classify()
    {
        QFETCH(QString, text);
        QFETCH(StartAction, action);
        QFETCH(bool, light);
        QCOMPARE(classifyArguments(text), action);
        // Where the light start answers, it answers as the windows part does.
        const LightAction told = lightAction(text.toStdString());
        // The row's light flag says whether the light start answers (anything but Other).
        QCOMPARE(told != LightAction::Other, light);
        if (told != LightAction::Other)
            QCOMPARE(told == LightAction::Notification ? StartAction::Notification : StartAction::Nothing, action);
    }

    void joinsWithSingleBlanks()
    {
        // Arguments are joined with one blank each, and blanks inside an argument are kept.
        QCOMPARE(joinArguments({QStringLiteral("/f=Ann Smith <a@b.c>"), QStringLiteral("/s=Hi")}),
                 QStringLiteral("/f=Ann Smith <a@b.c> /s=Hi"));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<int>("type");
        QTest::addRow("blank before the next switch kept")
            << "/f=Smith /s=Hi" << "" << "Smith " << "" << "Hi" << "" << "" << 1;
        QTest::addRow("first occurrence wins")
            << "/m=a.msg /m=b.msg" << "a.msg " << "" << "" << "" << "" << "" << 1;
        QTest::addRow("skin trimmed of trailing blanks only")
            << "/skin= Office  /m=x" << "x" << "" << "" << "" << "" << " Office" << 1;
        QTest::addRow("paths keep their slashes")
            << "/m=/home/ann/Mail/new.eml /f=ann@example.org"
            << "/home/ann/Mail/new.eml " << "ann@example.org" << "" << "" << "" << "" << 1;
        QTest::addRow("slash in a date stays in the value")
            << "/d=12/11/2026 /t=bob" << "" << "" << "bob" << "" << "12/11/2026 " << "" << 1;
        QTest::addRow("upper-case prefix is no switch")
            << "/M=x /S=y" << "" << "" << "" << "" << "" << "" << 1;
        QTest::addRow("text before the first switch is a piece")
            << "s=lead /f=a" << "" << "a" << "" << "lead " << "" << "" << 1;
        // The type is rounded down (1.9 to 1, -0.5 to -1) after trimming blanks, including
        // no-break ones. A non-number, an out-of-range value, inf, hex, underflow or an inner
        // blank leave the default 1, and the first valid /type wins.
        QTest::addRow("type 2") << "/type=2 /m=x" << "x" << "" << "" << "" << "" << "" << 2;
        QTest::addRow("type rounded down") << "/type=1.9 /m=x" << "x" << "" << "" << "" << ""
                                           << "" << 1;
        QTest::addRow("negative type rounded down")
            << "/type=-0.5" << "" << "" << "" << "" << "" << "" << -1;
        QTest::addRow("type no number") << "/type=abc /m=x" << "x" << "" << "" << "" << "" << ""
                                        << 1;
        QTest::addRow("type out of range") << "/type=40000" << "" << "" << "" << "" << "" << ""
                                           << 1;
        QTest::addRow("type with blanks") << "/type= 3 " << "" << "" << "" << "" << "" << "" << 3;
        QTest::addRow("type with no-break spaces")
            << QStringLiteral("/type=\u00A02\u3000") << "" << "" << "" << "" << "" << "" << 2;
        QTest::addRow("type with a plus and an exponent")
            << "/type=+0.2e1" << "" << "" << "" << "" << "" << "" << 2;
        QTest::addRow("type without a leading digit") << "/type=.5" << "" << "" << "" << "" << "" << "" << 0;
        QTest::addRow("type infinite") << "/type=inf" << "" << "" << "" << "" << "" << "" << 1;
        QTest::addRow("type in hex") << "/type=0x2" << "" << "" << "" << "" << "" << "" << 1;
        QTest::addRow("type too small to tell") << "/type=1e-400" << "" << "" << "" << "" << "" << "" << 1;
        QTest::addRow("type with a blank inside") << "/type=2 2" << "" << "" << "" << "" << "" << "" << 1;
        QTest::addRow("first valid type wins")
            << "/type=x /type=2 /type=3" << "" << "" << "" << "" << "" << "" << 2;
        QTest::addRow("empty values") << "/f= /s=" << "" << " " << "" << "" << "" << "" << 1;
        QTest::addRow("switch prefix inside a value is still a cut")
            << "/s=and/or /f=x" << "" << "x" << "" << "and/or " << "" << "" << 1;
    }
    void parse()
    {
        QFETCH(QString, text);
        // StartUp reading, as opposed to the HandOver reading tested further down.
        const NotificationSwitches s = parseSwitches(text, SwitchReading::StartUp);
        QTEST(s.messagePath, "path");
        QTEST(s.sender, "sender");
        QTEST(s.recipients, "recipients");
        QTEST(s.subject, "subject");
        QTEST(s.date, "date");
        QTEST(s.skin, "skin");
        QTEST(int(s.type), "type");
        // The light start reads the same type from the same text.
        QTEST(int(notificationType(text.toStdString())), "type");
    }

    void decodesEachSwitchValue_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addRow("ASCII") << QByteArray("/s=Hi /f=a@b.c") << "/s=Hi /f=a@b.c";
        QTest::addRow("UTF-8") << QByteArray("/s=Gr\xc3\xbc\xc3\x9f""e") << QStringLiteral("/s=Grüße");
        QTest::addRow("Latin-1, whatever the locale")
            << QByteArray("/s=Gr\xfc\xdf""e aus M\xfc""nchen") << QStringLiteral("/s=Grüße aus München");
        // Decoding goes piece by piece: the UTF-8 path and the Latin-1 subject of one argument
        // each decode their own way.
        QTest::addRow("UTF-8 path beside a Latin-1 subject in one argument")
            << QByteArray("/m=/home/j\xc3\xbcrgen/a.msg /s=M\xfc""nchen")
            << QStringLiteral("/m=/home/jürgen/a.msg /s=München");
        QTest::addRow("a slash inside a value does not cut it")
            << QByteArray("/m=/tmp/\xc3\xa9t\xc3\xa9/x.msg \xe9") << QStringLiteral("/m=/tmp/Ã©tÃ©/x.msg é");
        // Text before the first switch is its own piece: Latin-1 here while the subject is UTF-8.
        QTest::addRow("text before the first switch") << QByteArray("\xe9t\xe9 /s=\xc3\xa9")
                                                      << QStringLiteral("été /s=é");
        QTest::addRow("a byte order mark at the start dropped")
            << QByteArray("\xef\xbb\xbf/s=x") << QStringLiteral("/s=x");
        // Only one leading byte order mark is dropped; a second one stays as U+FEFF.
        QTest::addRow("a second byte order mark kept")
            << QByteArray("\xef\xbb\xbf\xef\xbb\xbf/s=x") << QStringLiteral("\uFEFF/s=x");
        // Overlong forms, encoded surrogates, values past U+10FFFF and truncated sequences are not
        // valid UTF-8, so each such piece is read as Latin-1.
        QTest::addRow("an overlong slash is Latin-1") << QByteArray("/s=\xc0\xaf") << QStringLiteral("/s=\u00C0\u00AF");
        QTest::addRow("an encoded surrogate is Latin-1")
            << QByteArray("/s=\xed\xa0\x80") << QStringLiteral("/s=\u00ED\u00A0\u0080");
        QTest::addRow("past U+10FFFF is Latin-1") << QByteArray("/s=\xf4\x90\x80\x80")
                                                  << QStringLiteral("/s=\u00F4\u0090\u0080\u0080");
        QTest::addRow("cut short at the end is Latin-1") << QByteArray("/s=\xe2\x82") << QStringLiteral("/s=\u00E2\u0082");
        QTest::addRow("noncharacter and U+10FFFF stay")
            << QByteArray("/s=\xef\xbf\xbe\xf4\x8f\xbf\xbf") << QString::fromUcs4(U"/s=\uFFFE\U0010FFFF");
    }
    void decodesEachSwitchValue()
    {
        QFETCH(QByteArray, bytes);
        QTEST(decodeArgument(bytes), "text");
        // The decoding agrees with Qt's own UTF-8 decoder, piece by piece.
        QCOMPARE(decodeArgument(bytes), test::decodedByQt(bytes));
    }

    // The windows part takes the text the light start read: the arguments, each decoded, joined.
    void windowsPartTakesTheLightStartsText_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addRow("a second byte order mark") << QList<QByteArray>{"\xef\xbb\xbf\xef\xbb\xbf/s=x"};
        QTest::addRow("Latin-1 beside UTF-8") << QList<QByteArray>{"/s=M\xfc""nchen", "/m=/home/j\xc3\xbcrgen/a.msg"};
        QTest::addRow("a byte order mark opening the second")
            << QList<QByteArray>{"/s=x", "\xef\xbb\xbf/f=y"};
        QTest::addRow("a character cut between two") << QList<QByteArray>{"/s=\xc3", "\xa9"};
        QTest::addRow("empty ones") << QList<QByteArray>{"", "", "/s=x"};
    }
    void windowsPartTakesTheLightStartsText()
    {
        QFETCH(QList<QByteArray>, arguments);
        QList<QByteArray> storage = arguments;
        // argv starts with a program name, as a real argv does; storage is a copy, so data() gives
        // writable bytes that live as long as argv.
        std::vector<char *> argv{const_cast<char *>("mailwick")};
        QStringList decoded;
        for (QByteArray &argument : storage) {
            argv.push_back(argument.data());
            decoded.append(decodeArgument(argument));
        }
        // The light start's text, read back, must equal the arguments decoded one by one and
        // joined; so a character split across two arguments is decoded as two separate pieces.
        const std::string text = argumentText(int(argv.size()), argv.data());
        QCOMPARE(fromArgumentText(text), joinArguments(decoded));
    }

    void handOverReadingKeepsSkinAndIgnoresType()
    {
        // The HandOver reading keeps the skin's trailing blanks, which StartUp trims, and leaves
        // the type at 1 despite /type=2.
        const NotificationSwitches s =
            parseSwitches(QStringLiteral("/type=2 /skin=Office  /s=x"), SwitchReading::HandOver);
        QCOMPARE(s.skin, QStringLiteral("Office  "));
        QCOMPARE(int(s.type), 1);
        QCOMPARE(s.subject, QStringLiteral("x"));
    }

    // The help box says what "--help" says; its examples, each cut between its switches over
    // two lines, give what they show when run through the parser.
    void helpIsTheUsageWithExamplesThatParse()
    {
        QCOMPARE(helpText() + QLatin1Char('\n'), QString::fromUtf8(usageText()));
        const QStringList lines = helpText().split(QLatin1Char('\n'));
        // Finds the heading line, joins the two lines under it with a blank, drops the first word
        // (the command) and strips the quotes. It gives an empty string if the heading is missing
        // or too near the end.
        const auto example = [&lines](const QString &heading) {
            const qsizetype at = lines.indexOf(heading);
            if (at < 0 || at + 2 >= lines.size())
                return QString();
            const QString command = lines[at + 1].trimmed() + QLatin1Char(' ') + lines[at + 2].trimmed();
            return command.section(QLatin1Char(' '), 1).remove(QLatin1Char('"'));
        };
        const NotificationSwitches classic =
            parseSwitches(example(QStringLiteral("Classic dialog, the fields given:")), SwitchReading::StartUp);
        // The blank before the next switch stays in each value, as in the parse rows.
        QCOMPARE(classic.sender, QStringLiteral("Ann Smith <ann@example.org> "));
        QCOMPARE(classic.recipients, QStringLiteral("Bob Jones <bob@example.org> "));
        QCOMPARE(classic.subject, QStringLiteral("hi!"));
        const NotificationSwitches modern =
            parseSwitches(example(QStringLiteral("Modern dialog, the message file given:")), SwitchReading::StartUp);
        QVERIFY(modern.messagePath.contains(QStringLiteral("/messages/")));
        QCOMPARE(modern.sender, QStringLiteral("ann@example.org "));
        QCOMPARE(modern.recipients, QStringLiteral("bob@example.org"));
        QVERIFY(helpText().contains(QStringLiteral("-Quiet [MINUTES] | -Resume")));
        // The usage line that refuses a wrong one says the same bounds.
        QVERIFY(quietUsageLine().contains(QStringLiteral("-Quiet [MINUTES] | -Resume")));
        QVERIFY(quietUsageLine().contains(QStringLiteral("from 1 to 525600")));
        QVERIFY(!quietUsageLine().contains(QLatin1Char('\n')));
    }
};

MAILWICK_TEST_CORE_MAIN(CommandLineTest)
#include "tst_commandline.moc"
