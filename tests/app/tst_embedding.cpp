// The bus service's process: it leaves once it has been idle for its grace time.
#include "app/Embedding.h"

#include <QTest>

using namespace mailwick;

class EmbeddingTest : public QObject {
    Q_OBJECT
private slots:
    void idleCountdown()
    {
        IdleCountdown countdown(3);
        QVERIFY(!countdown.tick(false));
        QVERIFY(!countdown.tick(false));
        QVERIFY(!countdown.tick(true)); // a call or a window starts the grace time again
        QVERIFY(!countdown.tick(false));
        QVERIFY(!countdown.tick(false));
        QVERIFY(countdown.tick(false));
    }
};

QTEST_APPLESS_MAIN(EmbeddingTest)
#include "tst_embedding.moc"
