/*
 * Implements the library's object. The factory checks both identifiers before creating a
 * ClassAgent. PokreniAnimacijuDLL copies its arguments into the single host and shows it, which
 * loads and plays the character.
 */
#include "ClassAgent.h"

#include "characterF.h"

#include <QApplication>
#include <QThread>

namespace mailwick::agent {

namespace {

QString text(const char *utf8)
{
    // A null argument becomes an empty string.
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

} // namespace

std::int32_t ClassAgent::PokreniAnimacijuDLL(const char *DatMSCharacter, const char *strOd,
                                             const char *strZa, const char *strPredmet,
                                             const char *strDatum, std::int16_t &intLevo,
                                             std::int16_t &intVrh, std::int16_t &intDirekcija)
{
    // Windows need the program's widget application and its thread; without them the call
    // has no visible effect.
    const auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The call returns 1 in both cases, as the interface promises.
    if (!app || QThread::currentThread() != app->thread())
        return 1;

    characterF *host = characterF::obtain();
    host->DatMSCharacter = text(DatMSCharacter);
    host->strOd = text(strOd);
    host->strZa = text(strZa);
    host->strPredmet = text(strPredmet);
    host->strDatum = text(strDatum);
    host->intLevo = intLevo;
    host->intVrh = intVrh;
    host->intDirekcija = intDirekcija;
    host->setGeometry(-1, -1, 0, 0);
    // show() reaches characterF::setVisible, which loads only when the host holds no character. A
    // call while one plays overwrites the stored fields but queues nothing.
    host->show();
    return 1;
}

void ClassAgent::Release()
{
    delete this;
}

std::int32_t createObject(const Identifier *classId, const Identifier *interfaceId, void **object)
{
    if (!object)
        return kAgentBadPointer;
    *object = nullptr;
    // Every refusal leaves *object null.
    if (!classId || !(*classId == kClassAgentClassId))
        return kAgentNoSuchClass;
    if (!interfaceId || !(*interfaceId == kClassAgentInterfaceId))
        return kAgentNoSuchInterface;
    *object = static_cast<ClassAgentInterface *>(new ClassAgent);
    return kAgentCreated;
}

} // namespace mailwick::agent
