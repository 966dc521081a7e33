/*
 * Tests the agent library from inside the test process. Each test builds a Call, creates the
 * object through createObject, runs PokreniAnimacijuDLL once and releases it. It then inspects the
 * host window that characterF::current() returns, and that host's CharacterStage. The stage's
 * player holds a queue of CharacterRequest items. Tests drive time by hand with
 * stage->advance(ms), so no event loop is needed, and check the pose, balloon and visibility of
 * each request. cleanup deletes any host and flushes deferred deletions, so the QPointer checks
 * after a Hide see the objects really gone.
 */
#include "TestEnvironment.h"
#include "ClassAgent.h"
#include "CharacterRequests.h"
#include "CharacterStage.h"
#include "SpeechBalloon.h"
#include "characterF.h"

#include <QFile>
#include <QImage>
#include <QPointer>

using namespace mailwick::agent;
using Kind = CharacterRequest::Kind;

namespace {

const QString kCharacter = QStringLiteral(MAILWICK_SAMPLES_DIR "/character.gif");

// Arguments of one call, which each test overrides field by field; with the default place (400,
// 300) the rows expect a gesture point of (550, 300) for direction 1, (350, 300) for 2, and a Wave
// for 0 or 3.
struct Call {
    QString path = kCharacter;
    QString od = QStringLiteral("Ann Smith <ann@example.org>");
    QString za = QStringLiteral("Bob <bob@example.org>");
    QString predmet = QStringLiteral("Lunch on Friday?");
    QString datum = QStringLiteral("Sat, 12 Dec 2026 16:07:28 +0100");
    qint16 levo = 400;
    qint16 vrh = 300;
    qint16 direkcija = 1;
};

// Creates the object through the factory, calls it once and releases it, as the program does.
int call(const Call &c)
{
    // Stays null if the factory refuses; -1 is then returned so it cannot be mistaken for the
    // call's own result of 1.
    void *object = nullptr;
    if (createObject(&kClassAgentClassId, &kClassAgentInterfaceId, &object) != kAgentCreated)
        return -1;
    auto *agent = static_cast<ClassAgentInterface *>(object);
    std::int16_t levo = c.levo, vrh = c.vrh, direkcija = c.direkcija;
    // Each toUtf8() temporary lives until the end of this full expression, so every constData()
    // pointer stays valid for the whole call.
    const int result = agent->PokreniAnimacijuDLL(
        c.path.toUtf8().constData(), c.od.toUtf8().constData(), c.za.toUtf8().constData(),
        c.predmet.toUtf8().constData(), c.datum.toUtf8().constData(), levo, vrh, direkcija);
    // Released straight after the call; the host keeps living on its own, which is why the tests
    // reach it through characterF::current() rather than through the object.
    agent->Release();
    return result;
}

// Nine requests in all: Show, MoveTo the place, the gesture, five Speak lines (all but the date
// end in CRLF), then Hide. The subject line is queued even when empty, as a bare "\r\n".
QList<CharacterRequest> expectedQueue(const Call &c, const CharacterRequest &gesture)
{
    return {{Kind::Show, {}, {}},
            {Kind::MoveTo, QPoint(c.levo, c.vrh), {}},
            gesture,
            {Kind::Speak, {}, QStringLiteral("You've got mail!\r\n")},
            {Kind::Speak, {}, c.predmet + QStringLiteral("\r\n")},
            {Kind::Speak, {}, QStringLiteral("From: ") + c.od + QStringLiteral("\r\n")},
            {Kind::Speak, {}, QStringLiteral("To: ") + c.za + QStringLiteral("\r\n")},
            {Kind::Speak, {}, QStringLiteral("Date: ") + c.datum},
            {Kind::Hide, {}, {}}};
}

// Runs every pending deleteLater now, so QPointer and characterF::current() checks see the
// deletions without an event loop.
void processDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Aborts the whole run if the file cannot be opened or is written short, so no row runs on a
// half-written file.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = mailwick::test::temporaryRoot() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// Lets CharacterRequest serve as a QTest data column.
Q_DECLARE_METATYPE(CharacterRequest)

class AgentTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Each test starts without a host.
        delete characterF::current();
        // Deletions that deleting the host posts are carried out before the check.
        processDeletions();
        QVERIFY(!characterF::current());
    }

    void factoryCreatesOnlyClassAgent_data()
    {
        QTest::addColumn<bool>("rightClass");
        QTest::addColumn<bool>("rightInterface");
        QTest::addColumn<int>("result");
        QTest::addRow("class and interface") << true << true << int(kAgentCreated);
        QTest::addRow("another class") << false << true << int(kAgentNoSuchClass);
        QTest::addRow("another interface") << true << false << int(kAgentNoSuchInterface);
    }
    void factoryCreatesOnlyClassAgent()
    {
        QFETCH(bool, rightClass);
        QFETCH(bool, rightInterface);
        // The two identifiers swapped stand for any other pair.
        const Identifier &classId = rightClass ? kClassAgentClassId : kClassAgentInterfaceId;
        const Identifier &interfaceId = rightInterface ? kClassAgentInterfaceId : kClassAgentClassId;
        // Preset to a non-null value so that a refusal must actively write null for the comparison
        // below to hold.
        void *object = reinterpret_cast<void *>(1);
        const int result = createObject(&classId, &interfaceId, &object);
        QTEST(result, "result");
        QCOMPARE(object != nullptr, result == kAgentCreated);
        if (object)
            static_cast<ClassAgentInterface *>(object)->Release();
        // A null class identifier is refused as an unknown class; a null out-pointer gets its own
        // result.
        QCOMPARE(createObject(nullptr, &kClassAgentInterfaceId, &object), kAgentNoSuchClass);
        QCOMPARE(createObject(&kClassAgentClassId, &kClassAgentInterfaceId, nullptr), kAgentBadPointer);
    }

    void queuesTheAnnouncement_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<CharacterRequest>("gesture");
        QTest::addRow("1: dialog to the right") << 1 << "Lunch" << CharacterRequest{Kind::GestureAt, QPoint(550, 300), {}};
        QTest::addRow("2: dialog to the left") << 2 << "Lunch" << CharacterRequest{Kind::GestureAt, QPoint(350, 300), {}};
        QTest::addRow("0: waves") << 0 << "Lunch" << CharacterRequest{Kind::Play, {}, QStringLiteral("Wave")};
        QTest::addRow("3: waves") << 3 << "Lunch" << CharacterRequest{Kind::Play, {}, QStringLiteral("Wave")};
        // An empty subject keeps its own speech request, with no label.
        QTest::addRow("empty subject") << 1 << "" << CharacterRequest{Kind::GestureAt, QPoint(550, 300), {}};
    }
    // A successful call returns 1, copies every argument into the host's fields and queues the
    // whole announcement on a host that stays hidden.
    void queuesTheAnnouncement()
    {
        QFETCH(int, direction);
        QFETCH(QString, subject);
        QFETCH(CharacterRequest, gesture);
        Call c;
        c.direkcija = qint16(direction);
        c.predmet = subject;
        QCOMPARE(call(c), 1);

        characterF *host = characterF::current();
        QVERIFY(host);
        QCOMPARE(host->DatMSCharacter, c.path);
        QCOMPARE(host->intLevo, c.levo);
        QCOMPARE(host->intVrh, c.vrh);
        QCOMPARE(host->intDirekcija, c.direkcija);
        QCOMPARE(host->strOd, c.od);
        QCOMPARE(host->strZa, c.za);
        QCOMPARE(host->strPredmet, c.predmet);
        QCOMPARE(host->strDatum, c.datum);
        QVERIFY(!host->isVisible()); // never on screen, never keeps the program running
        QVERIFY(host->Agent());
        QCOMPARE(host->Agent()->player().queue(), expectedQueue(c, gesture));
    }

    // Each request in turn can be seen: the character appears, glides to its place, points
    // towards the dialog, says each line in its balloon, fades away; then the host unloads.
    void playsEachRequestOnScreen()
    {
        Call c;
        c.direkcija = 1;
        QCOMPARE(call(c), 1);
        QPointer<characterF> host = characterF::current();
        QPointer<CharacterStage> stage = host->Agent();
        // The sample GIF's frame size, used unscaled.
        QCOMPARE(stage->characterSize(), QSize(96, 112));
        const CharacterPlayer &player = stage->player();

        QStringList balloons;
        QList<QPoint> places;
        // The first eight requests are everything but Hide. Each pass enters the request with
        // advance(0), samples it halfway through, then finishes it.
        for (int index = 0; index < 8; ++index) {
            stage->advance(0);
            QCOMPARE(player.currentIndex(), index);
            QVERIFY(player.remaining() > 0);
            stage->advance(player.remaining() / 2);
            const CharacterPose &pose = player.pose();
            places << pose.topLeft;
            switch (player.queue().at(index).kind) {
            case Kind::Show:
                QVERIFY(stage->isVisible());
                QVERIFY(pose.opacity > 0 && pose.opacity < 1);
                // It appears away from the dialog, which lies to its right.
                QVERIFY(pose.topLeft.x() < c.levo);
                break;
            case Kind::MoveTo:
                // Halfway through the glide, x lies between where Show placed it and the target.
                QVERIFY(pose.topLeft.x() > places.first().x() && pose.topLeft.x() < c.levo);
                break;
            case Kind::GestureAt:
                QCOMPARE(pose.topLeft, QPoint(c.levo, c.vrh));
                QCOMPARE(pose.gesture, CharacterPose::Gesture::PointRight);
                break;
            case Kind::Speak:
                QVERIFY(stage->balloon() && stage->balloon()->isVisible());
                balloons << stage->balloon()->words();
                break;
            default:
                QFAIL("unexpected request");
            }
            // The window sits 48 pixels up and left of the character, e.g. a pose at (400, 300)
            // puts the window at (352, 252).
            QCOMPARE(stage->geometry().topLeft() + QPoint(48, 48), pose.topLeft);
            stage->advance(player.remaining());
        }
        // The balloon shows each spoken line without its trailing CRLF.
        QCOMPARE(balloons, QStringList({"You've got mail!", c.predmet, "From: " + c.od,
                                        "To: " + c.za, "Date: " + c.datum}));

        // The hide request: fading away, then the Hide event unloads the host.
        QCOMPARE(player.queue().at(player.currentIndex()).kind, Kind::Hide);
        QVERIFY(!stage->balloon()->isVisible());
        stage->advance(player.remaining() / 2);
        QVERIFY(player.pose().opacity < 1);
        stage->advance(player.remaining());
        QVERIFY(!characterF::current()); // the next call makes a fresh host at once
        processDeletions();
        // Host and stage are gone only once the deferred deletions are flushed.
        QVERIFY(!host);
        QVERIFY(!stage);
    }

    void wavesWithoutDirection()
    {
        Call c;
        c.direkcija = 0;
        call(c);
        CharacterStage *stage = characterF::current()->Agent();
        stage->advance(0);
        // Skips the Show and MoveTo requests until the Play request is current.
        while (stage->player().queue().at(stage->player().currentIndex()).kind != Kind::Play)
            stage->advance(stage->player().remaining());
        stage->advance(stage->player().remaining() / 4);
        QCOMPARE(stage->player().pose().gesture, CharacterPose::Gesture::Wave);
    }

    void secondCallWhileTheHostExistsQueuesNothing()
    {
        Call first;
        call(first);
        characterF *host = characterF::current();
        CharacterStage *stage = host->Agent();
        // 600 ms in, the first animation is under way when the second call comes.
        stage->advance(600);
        const QList<CharacterRequest> queued = stage->player().queue();

        Call second;
        second.od = QStringLiteral("Carol <carol@example.org>");
        second.levo = 20;
        second.direkcija = 2;
        QCOMPARE(call(second), 1);
        QCOMPARE(characterF::current(), host);
        QCOMPARE(host->strOd, second.od);
        QCOMPARE(host->intLevo, second.levo);
        QCOMPARE(host->intDirekcija, second.direkcija);
        QCOMPARE(host->Agent(), stage);
        // Only the host's fields take the new arguments; the running stage and its queue are left
        // as they were.
        QCOMPARE(stage->player().queue(), queued);
    }

    void hideEventUnloadsTheHost()
    {
        call(Call());
        QPointer<characterF> first = characterF::current();
        first->Agent()->advance(600 * 1000); // plays to the end at once
        QVERIFY(!characterF::current());
        processDeletions();
        QVERIFY(!first);

        call(Call());
        QVERIFY(characterF::current());
        // The fresh host starts its own queue from the first request.
        QCOMPARE(characterF::current()->Agent()->player().currentIndex(), 0);
    }

    void clickHidesTheCharacter()
    {
        call(Call());
        QPointer<characterF> host = characterF::current();
        CharacterStage *stage = host->Agent();
        stage->advance(0);
        // Finishes Show, then 100 ms more, so the click lands while the character is on screen.
        stage->advance(stage->player().remaining()); // shown
        stage->advance(100);
        QVERIFY(stage->isVisible());
        // The 48-pixel window margin plus (48, 60) inside the 96 by 112 character.
        QTest::mouseClick(stage, Qt::LeftButton, {}, QPoint(48 + 48, 48 + 60));
        // The click jumps the player straight to Hide.
        QCOMPARE(stage->player().queue().at(stage->player().currentIndex()).kind, Kind::Hide);
        stage->advance(0);
        stage->advance(stage->player().remaining());
        QVERIFY(!characterF::current());
        processDeletions();
        QVERIFY(!host);
    }

    void unreadableCharacterFile_data()
    {
        QTest::addColumn<QString>("path");
        QFile sample(kCharacter);
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray gif = sample.readAll();
        QTest::addRow("missing") << mailwick::test::temporaryRoot() + QStringLiteral("/none.acs");
        QTest::addRow("empty path") << QString();
        QTest::addRow("empty file") << writeFile(QStringLiteral("empty.acs"), QByteArray(""));
        QTest::addRow("not a picture") << writeFile(QStringLiteral("text.acs"), "ACSF not really a character");
        QTest::addRow("GIF cut in its header") << writeFile(QStringLiteral("cut.acs"), gif.left(20));
        QTest::addRow("folder") << mailwick::test::temporaryRoot();
    }
    void unreadableCharacterFile()
    {
        QFETCH(QString, path);
        Call c;
        c.path = path;
        QCOMPARE(call(c), 1);
        // The load step ends there: nothing queued, no Hide event, the host stays loaded.
        characterF *host = characterF::current();
        QVERIFY(host);
        QVERIFY(!host->Agent());
        processDeletions();
        // The failed load posts no deletion, so the same host survives the flush.
        QCOMPARE(characterF::current(), host);

        // A later call with a readable file is not lost to the failed one.
        QCOMPARE(call(Call()), 1);
        QCOMPARE(characterF::current(), host);
        QVERIFY(host->Agent());
        // The nine requests of expectedQueue.
        QCOMPARE(host->Agent()->player().queue().size(), 9);
    }

    // A skin's character file is named character.acs whatever picture it holds.
    void animatedGifNamedAsACharacterFile()
    {
        QFile sample(kCharacter);
        QVERIFY(sample.open(QIODevice::ReadOnly));
        Call c;
        c.path = writeFile(QStringLiteral("character.acs"), sample.readAll());
        call(c);
        CharacterStage *stage = characterF::current()->Agent();
        QVERIFY(stage);
        // The GIF loads as animated despite its .acs name, so the bytes decide and not the file
        // name.
        QVERIFY(stage->animated());
        QCOMPARE(stage->characterSize(), QSize(96, 112));
    }

    void largePictureIsShownSmaller()
    {
        QImage big(1000, 500, QImage::Format_ARGB32);
        big.fill(Qt::red);
        const QString path = mailwick::test::temporaryRoot() + QStringLiteral("/big.png");
        QVERIFY(big.save(path));
        Call c;
        c.path = path;
        call(c);
        // 1000 by 500 comes out as 200 by 100, keeping the 2:1 ratio; a PNG gives no animation.
        QCOMPARE(characterF::current()->Agent()->characterSize(), QSize(200, 100));
        QVERIFY(!characterF::current()->Agent()->animated());
    }
};

MAILWICK_TEST_MAIN(AgentTest)
#include "tst_agent.moc"
