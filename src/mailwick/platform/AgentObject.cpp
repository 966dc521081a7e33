#include "AgentObject.h"

#include "agent/ClassAgentInterface.h"
#include "records/Folders.h"

#include <QHash>
#include <QLibrary>

namespace mailwick {

namespace {

agent::AgentFactory factoryIn(const QString &libraryPath)
{
    // Each library once; never unloaded while its windows may live.
    static QHash<QString, agent::AgentFactory> factories;
    const auto found = factories.constFind(libraryPath);
    if (found != factories.constEnd())
        return found.value();
    auto *library = new QLibrary(libraryPath);
    auto factory = reinterpret_cast<agent::AgentFactory>(library->resolve(agent::kAgentFactoryName));
    if (!factory)
        delete library;
    factories.insert(libraryPath, factory);
    return factory;
}

} // namespace

QString agentLibraryPath()
{
    return programFolder() + QStringLiteral("/libagent.so");
}

bool callClassAgent(const CharacterCall &call, const QString &libraryPath)
{
    const agent::AgentFactory create = factoryIn(libraryPath);
    if (!create)
        return false;
    void *object = nullptr;
    if (create(&agent::kClassAgentClassId, &agent::kClassAgentInterfaceId, &object) != agent::kAgentCreated
        || !object)
        return false;
    auto *character = static_cast<agent::ClassAgentInterface *>(object);

    const QByteArray path = call.DatMSCharacter.toUtf8();
    const QByteArray od = call.strOd.toUtf8();
    const QByteArray za = call.strZa.toUtf8();
    const QByteArray predmet = call.strPredmet.toUtf8();
    const QByteArray datum = call.strDatum.toUtf8();
    std::int16_t levo = call.intLevo;
    std::int16_t vrh = call.intVrh;
    std::int16_t direkcija = call.intDirekcija;
    character->PokreniAnimacijuDLL(path.constData(), od.constData(), za.constData(),
                                   predmet.constData(), datum.constData(), levo, vrh, direkcija);
    character->Release();
    return true;
}

} // namespace mailwick
