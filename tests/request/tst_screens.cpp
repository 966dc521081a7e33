// Two screens side by side, the primary on the left: with the pointer's screen chosen, the
// dialogs open on the right-hand screen that holds the pointer, at its corners, spreading and
// cascading within it; by default they stay on the primary.
#include "TestEnvironment.h"
#include "notify/classicF.h"
#include "notify/transparentF.h"
#include "request/NotificationRoad.h"
#include "settings/Settings.h"
#include "windows/Twips.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// Left: 1280 by 960 at 0, 0 (primary). Right: 1024 by 768 at 1280, 0.
const QRect kPrimary(0, 0, 1280, 960);
const QRect kRight(1280, 0, 1024, 768);

QString incomingPath()
{
    return temporaryRoot() + QStringLiteral("/incoming/mail.eml");
}

// The second while the first is open: it is placed from the first.
transparentF *openDialog()
{
    writeTestFile(incomingPath(), "From: Ann <ann@example.org>\nSubject: Which screen\n\n");
    return qobject_cast<transparentF *>(openNotification(requestForFile(incomingPath())));
}

} // namespace

class ScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), kPrimary);
    }
    void init() { clearSettingsAndData(); }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        QTest::qWait(0);
    }

    // Lower right corner, then a second dialog cascaded from it; in pixels.
    void lowerRightCornerOfTheChosenScreen_data()
    {
        QTest::addColumn<QString>("dialogScreen");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        // 15 twips a pixel: right edge less 4935, foot less 1110 and 800 twips.
        QTest::addRow("pointer's screen") << "1" << QPoint(1500, 300) << QPoint(1975, 641) << QPoint(1965, 631);
        QTest::addRow("pointer's screen, pointer on the primary") << "1" << QPoint(100, 100) << QPoint(951, 833) << QPoint(941, 823);
        QTest::addRow("primary by default") << "" << QPoint(1500, 300) << QPoint(951, 833) << QPoint(941, 823);
        QTest::addRow("a setting that is no number") << "yes" << QPoint(1500, 300) << QPoint(951, 833) << QPoint(941, 823);
    }
    void lowerRightCornerOfTheChosenScreen()
    {
        QFETCH(QString, dialogScreen);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("4")));
        QVERIFY(writeSetting(setting::SubsequentPositions, QStringLiteral("3")));
        if (!dialogScreen.isEmpty())
            QVERIFY(writeSetting(setting::DialogScreen, dialogScreen));
        QCursor::setPos(pointer);
        QCOMPARE(QCursor::pos(), pointer);

        QPointer<transparentF> one = openDialog();
        QCOMPARE(QPoint(twipsToPixels(one->leftTwips()), twipsToPixels(one->topTwips())), first);
        QCOMPARE(one->pos(), first);
        // The pointer moving on does not move the next dialog off the first one's screen
        // when it stays on its screen: cascaded 150 twips up and left.
        QPointer<transparentF> two = openDialog();
        QCOMPARE(two->pos(), second);
    }

    // Where notifications go (by default the upper right corner), on the pointer's screen,
    // its frame whole on it.
    void classicDialogOnThePointersScreen()
    {
        QVERIFY(writeSetting(setting::DialogScreen, QStringLiteral("1")));
        QCursor::setPos(QPoint(2000, 700));
        Request request;
        request.fields.sender = QStringLiteral("Ann");
        QPointer<classicF> w = qobject_cast<classicF *>(openNotification(request));
        const QRect shown = w->frameGeometry();
        const QString where = QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
        QVERIFY2(kRight.contains(shown), qPrintable(where));
        QCOMPARE(shown.top(), kRight.top());
        QVERIFY2(kRight.right() - shown.right() < 2, qPrintable(where));
    }
};

int main(int argc, char **argv)
{
    mailwick::test::useTemporaryFolders();
    // Two screens of Qt's own offscreen platform: a real X server here has one.
    const QString config = mailwick::test::temporaryRoot() + QStringLiteral("/screens.json");
    mailwick::test::writeTestFile(config, R"({ "screens": [
        { "name": "left", "x": 0, "y": 0, "width": 1280, "height": 960,
          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
        { "name": "right", "x": 1280, "y": 0, "width": 1024, "height": 768,
          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    ScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
