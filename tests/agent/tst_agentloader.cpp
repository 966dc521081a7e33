// The program's side: libagent.so found in the program folder, the object created by its
// class identifier, one call, released at once.
#include "TestEnvironment.h"
#include "agent/ClassAgentInterface.h"
#include "platform/AgentObject.h"

#include <QLibrary>
#include <QWidget>

using namespace mailwick;

namespace {

// Finds a top-level widget by object name, or null. "characterF" and "Agent" name the host and the
// stage, which lets the test find them without linking against the library.
QWidget *topLevel(const QString &name)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

} // namespace

class AgentLoaderTest : public QObject {
    Q_OBJECT
private slots:
    void refusesAnyOtherIdentifiers()
    {
        QLibrary library(agentLibraryPath());
        auto create = reinterpret_cast<agent::AgentFactory>(library.resolve(agent::kAgentFactoryName));
        QVERIFY2(create, qPrintable(library.errorString()));
        void *object = nullptr;
        // Passing the interface identifier for both is refused as an unknown class; passing the
        // class identifier for both is refused as an unknown interface. Neither writes an object.
        QCOMPARE(create(&agent::kClassAgentInterfaceId, &agent::kClassAgentInterfaceId, &object),
                 agent::kAgentNoSuchClass);
        QCOMPARE(create(&agent::kClassAgentClassId, &agent::kClassAgentClassId, &object),
                 agent::kAgentNoSuchInterface);
        QVERIFY(!object);
    }

    void missingLibraryIsNoCall()
    {
        // A library path with nothing at it makes callClassAgent return false.
        QVERIFY(!callClassAgent(CharacterCall{}, temporaryPath(QStringLiteral("libagent.so"))));
    }

    // The character of the real library appears and, clicked, fades away; its host is gone.
    void callsTheLibraryInTheProgramFolder()
    {
        CharacterCall c;
        c.DatMSCharacter = QStringLiteral(MAILWICK_SAMPLES_DIR "/character.gif");
        c.strOd = QStringLiteral("Ann");
        c.strPredmet = QStringLiteral("Hello");
        c.intLevo = 300;
        c.intVrh = 200;
        c.intDirekcija = 1;
        QVERIFY(callClassAgent(c));
        QVERIFY(topLevel(QStringLiteral("characterF")));
        QWidget *stage = topLevel(QStringLiteral("Agent"));
        QVERIFY(stage);
        // QTRY_VERIFY spins the event loop, letting the real library's timers show the stage.
        QTRY_VERIFY(stage->isVisible());
        QTest::mouseClick(stage, Qt::LeftButton, {}, stage->rect().center());
        // The click's fade and deferred deletions happen on the event loop, so the checks poll
        // until the windows are gone.
        QTRY_VERIFY(!topLevel(QStringLiteral("characterF")));
        QTRY_VERIFY(!topLevel(QStringLiteral("Agent")));
    }

private:
    static QString temporaryPath(const QString &name)
    {
        return test::temporaryRoot() + QLatin1Char('/') + name;
    }
};

MAILWICK_TEST_MAIN(AgentLoaderTest)
#include "tst_agentloader.moc"
