#pragma once

// Creates the character object of libagent.so by its class identifier and calls it.

#include <QString>

namespace mailwick {

struct CharacterCall {
    QString DatMSCharacter;
    QString strOd;
    QString strZa;
    QString strPredmet;
    QString strDatum;
    qint16 intLevo = 0;
    qint16 intVrh = 0;
    qint16 intDirekcija = 0;
};

// libagent.so in the program folder.
QString agentLibraryPath();

// One object per call: created, PokreniAnimacijuDLL called once, released at once. The
// library stays loaded for the life of the process, since its character plays on after the
// call. False when the library or the object could not be had; the method's own result is
// not looked at.
bool callClassAgent(const CharacterCall &call, const QString &libraryPath = agentLibraryPath());

} // namespace mailwick
