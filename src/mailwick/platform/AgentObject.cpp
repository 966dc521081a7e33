/*
 * Loads the character library, creates its object through the exported factory with fixed class
 * and interface identifiers, and hands it one CharacterCall as UTF-8 strings and 16-bit numbers.
 */
#include "AgentObject.h"

#include "agent/ClassAgentInterface.h"
#include "ProgramLibrary.h"

#include <QFile>

namespace mailwick {

QString agentLibraryPath()
{
    return QFile::decodeName(programLibraryPath("libagent.so").c_str());
}

bool callClassAgent(const CharacterCall &call, const QString &libraryPath)
{
    // Never unloaded: the character's windows live on after the call.
    const auto create = reinterpret_cast<agent::AgentFactory>(
        resolveLibrarySymbol(QFile::encodeName(libraryPath).toStdString(), agent::kAgentFactoryName));
    if (!create)
        return false;
    void *object = nullptr;
    // Success needs both kAgentCreated and a non-null object. On failure nothing was had, so
    // nothing is released.
    if (create(&agent::kClassAgentClassId, &agent::kClassAgentInterfaceId, &object) != agent::kAgentCreated
        || !object)
        return false;
    auto *character = static_cast<agent::ClassAgentInterface *>(object);

    // These byte arrays must outlive PokreniAnimacijuDLL: only their constData pointers are passed
    // to it.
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
    // The object is released right after its one call, whatever that call did.
    character->Release();
    return true;
}

} // namespace mailwick
