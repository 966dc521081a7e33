#include "TestEnvironment.h"
#include "app/CommandLine.h"

using namespace mailwick;

Q_DECLARE_METATYPE(mailwick::StartAction)

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void classify_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<StartAction>("action");
        QTest::addRow("empty") << "" << StartAction::Help;
        QTest::addRow("one character") << "x" << StartAction::Help;
        QTest::addRow("slash question") << "/?" << StartAction::Help;
        QTest::addRow("embedding") << "-Embedding" << StartAction::Embedding;
        QTest::addRow("notify lower case") << "-notify" << StartAction::Notify;
        QTest::addRow("about any case") << "-aBOUT" << StartAction::About;
        QTest::addRow("options") << "-Options" << StartAction::Options;
        QTest::addRow("report") << "-REPORT" << StartAction::Report;
        QTest::addRow("schedule") << "-schedule" << StartAction::Schedule;
        QTest::addRow("vantor") << "-Vantor" << StartAction::Vantor;
        QTest::addRow("about with a switch") << "-about /m=x" << StartAction::Notification;
        QTest::addRow("word without slash") << "hello" << StartAction::Nothing;
        QTest::addRow("about with trailing blank") << "-about " << StartAction::Nothing;
        QTest::addRow("switches") << "/f=a" << StartAction::Notification;
        QTest::addRow("quiet") << "-Quiet" << StartAction::Quiet;
        QTest::addRow("quiet for minutes") << "-quiet 30" << StartAction::Quiet;
        QTest::addRow("quiet for a year") << "-Quiet 527040" << StartAction::Quiet;
        QTest::addRow("quiet past a year") << "-Quiet 527041" << StartAction::Nothing;
        QTest::addRow("quiet for no number") << "-Quiet soon" << StartAction::Nothing;
        QTest::addRow("quiet for minus minutes") << "-Quiet -5" << StartAction::Nothing;
        QTest::addRow("quiet with a switch") << "-Quiet /m=x" << StartAction::Notification;
        QTest::addRow("resume") << "-RESUME" << StartAction::Resume;
    }

    void quietMinutesOfTheSwitch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("minutes"); // -1: none
        QTest::addRow("alone: until resumed") << "-Quiet" << qint64(-1);
        QTest::addRow("minutes") << "-Quiet 45" << qint64(45);
        QTest::addRow("several blanks") << "-Quiet   5" << qint64(5);
        QTest::addRow("zero: until resumed") << "-Quiet 0" << qint64(0);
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
        QTEST(classifyArguments(text), "action");
    }

    void joinsWithSingleBlanks()
    {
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
        QTest::addRow("empty values") << "/f= /s=" << "" << " " << "" << "" << "" << "" << 1;
        QTest::addRow("switch prefix inside a value is still a cut")
            << "/s=and/or /f=x" << "" << "x" << "" << "and/or " << "" << "" << 1;
    }
    void parse()
    {
        QFETCH(QString, text);
        const NotificationSwitches s = parseSwitches(text, SwitchReading::StartUp);
        QTEST(s.messagePath, "path");
        QTEST(s.sender, "sender");
        QTEST(s.recipients, "recipients");
        QTEST(s.subject, "subject");
        QTEST(s.date, "date");
        QTEST(s.skin, "skin");
        QTEST(int(s.type), "type");
    }

    void decodesEachSwitchValue_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addRow("ASCII") << QByteArray("/s=Hi /f=a@b.c") << "/s=Hi /f=a@b.c";
        QTest::addRow("UTF-8") << QByteArray("/s=Gr\xc3\xbc\xc3\x9f""e") << QStringLiteral("/s=Grüße");
        QTest::addRow("Latin-1, whatever the locale")
            << QByteArray("/s=Gr\xfc\xdf""e aus M\xfc""nchen") << QStringLiteral("/s=Grüße aus München");
        QTest::addRow("UTF-8 path beside a Latin-1 subject in one argument")
            << QByteArray("/m=/home/j\xc3\xbcrgen/a.msg /s=M\xfc""nchen")
            << QStringLiteral("/m=/home/jürgen/a.msg /s=München");
        QTest::addRow("a slash inside a value does not cut it")
            << QByteArray("/m=/tmp/\xc3\xa9t\xc3\xa9/x.msg \xe9") << QStringLiteral("/m=/tmp/Ã©tÃ©/x.msg é");
        QTest::addRow("text before the first switch") << QByteArray("\xe9t\xe9 /s=\xc3\xa9")
                                                      << QStringLiteral("été /s=é");
    }
    void decodesEachSwitchValue()
    {
        QFETCH(QByteArray, bytes);
        QTEST(decodeArgument(bytes), "text");
    }

    void handOverReadingKeepsSkinAndIgnoresType()
    {
        const NotificationSwitches s =
            parseSwitches(QStringLiteral("/type=2 /skin=Office  /s=x"), SwitchReading::HandOver);
        QCOMPARE(s.skin, QStringLiteral("Office  "));
        QCOMPARE(int(s.type), 1);
        QCOMPARE(s.subject, QStringLiteral("x"));
    }

    void helpHasNineLines()
    {
        const QStringList lines = helpText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QStringLiteral("Classic Dialog:"));
        QCOMPARE(lines[1], QStringLiteral("/f=[sender] /t=[recipients] /s=[subject] /d=[date]"));
        QVERIFY(lines[3].contains(QStringLiteral("/s=hi!")));
        QVERIFY(lines[4].isEmpty());
        QCOMPARE(lines[5], QStringLiteral("Modern Dialog:"));
        QCOMPARE(lines[6], QStringLiteral("/m=[message file path] /f=[sender] /t=[recipients] etc."));
        QCOMPARE(lines[7], QStringLiteral("example"));
        // The examples, run through the parser, give what they show.
        const NotificationSwitches modern =
            parseSwitches(lines[8].section(QLatin1Char(' '), 1), SwitchReading::StartUp);
        QVERIFY(modern.messagePath.contains(QStringLiteral("/messages/")));
        QCOMPARE(modern.sender, QStringLiteral("ann@example.org "));
    }
};

MAILWICK_TEST_CORE_MAIN(CommandLineTest)
#include "tst_commandline.moc"
