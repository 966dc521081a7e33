#include "TestEnvironment.h"
#include "notify/ClassicText.h"
#include "notify/Twips.h"
#include "notify/classicF.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace mailwick;

class ClassicTest : public QObject {
    Q_OBJECT
private slots:
    void information_data()
    {
        QTest::addColumn<QString>("od");
        QTest::addColumn<QString>("za");
        QTest::addColumn<QString>("predmet");
        QTest::addColumn<QString>("datum");
        QTest::addColumn<QString>("text");
        QTest::addRow("all four") << "Ann" << "Bob" << "Hi" << "Today"
                                  << "You have new mail!\n\nFrom: Ann\nTo: Bob\nSubject: Hi\nDate: Today";
        QTest::addRow("only subject") << "" << "" << "Hi" << ""
                                      << "You have new mail!\n\nSubject: Hi\n";
        QTest::addRow("only date, no line end after it") << "" << "" << "" << "Today"
                                                         << "You have new mail!\n\nDate: Today";
        QTest::addRow("none") << "" << "" << "" << "" << "You have new mail!\n\n";
    }
    void information()
    {
        QFETCH(QString, od);
        QFETCH(QString, za);
        QFETCH(QString, predmet);
        QFETCH(QString, datum);
        QTEST(classicInformation(od, za, predmet, datum), "text");
    }

    void layoutInTwips()
    {
        const ClassicLayout l = classicLayout(3000, 1500, 1215, 375);
        QCOMPARE(l.windowWidth, 840 + 3000 + 440);
        QCOMPARE(l.windowHeight, 120 + 1500 + 1000);
        QCOMPARE(l.button.top, l.windowHeight - 375 - 140);
        QCOMPARE(l.button.left, l.windowWidth / 2 - 1215 / 2);
        QCOMPARE(l.label.left, 840);
        QCOMPARE(l.label.top, 120);
    }

    void windowGrowsWithLabelAndKeepsButtonCentred()
    {
        QPointer<classicF> narrow = show(QStringLiteral("a@b.c"));
        QPointer<classicF> wide = show(QString(40, QLatin1Char('W')) + QStringLiteral("..."));
        QCOMPARE(narrow->windowTitle(), QStringLiteral("You've got mail!"));
        QVERIFY(wide->width() > narrow->width());
        for (classicF *w : {narrow.data(), wide.data()}) {
            auto *ok = w->findChild<QPushButton *>(QStringLiteral("okD"));
            auto *label = w->findChild<QLabel *>(QStringLiteral("informacijeL"));
            QVERIFY(ok && label);
            QCOMPARE(ok->text(), QStringLiteral("&OK"));
            QVERIFY(qAbs(ok->geometry().center().x() - w->width() / 2) <= 1);
            QVERIFY(qAbs(w->height() - ok->geometry().bottom() - 1 - twipsToPixels(140)) <= 1);
            QCOMPARE(label->text(), w->informacije);
            QCOMPARE(w->findChild<QLabel *>(QStringLiteral("slikaI"))->toolTip(),
                     QStringLiteral("You have new mail!"));
        }
        narrow->close();
        wide->close();
        QTRY_VERIFY(!narrow && !wide);
    }

    void altArrowsMoveFortyTwips()
    {
        QPointer<classicF> w = show(QStringLiteral("Ann"));
        const int left = w->leftTwips();
        const int top = w->topTwips();
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(w, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(w->topTwips(), top - 400);
        QCOMPARE(w->y(), twipsToPixels(top - 400));
        QTest::keyClick(w, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(w->leftTwips(), left + 40);
        // Without Alt nothing moves.
        QTest::keyClick(w, Qt::Key_Left);
        QCOMPARE(w->leftTwips(), left + 40);
        // Past the top edge of the screen: no limit.
        for (int i = 0; i < 400; ++i)
            QTest::keyClick(w, Qt::Key_Up, Qt::AltModifier);
        QVERIFY(w->topTwips() < 0);
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w);
    }

private:
    static classicF *show(const QString &od)
    {
        auto *w = new classicF;
        w->od = od;
        w->predmet = QStringLiteral("Hello");
        w->show();
        return w;
    }
};

MAILWICK_TEST_MAIN(ClassicTest)
#include "tst_classic.moc"
