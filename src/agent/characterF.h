#pragma once

#include "CharacterStage.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace mailwick::agent {


// The invisible host of the character. There is at most one at a time; the library keeps a
// process-wide reference to it, dropped when it unloads after the character has hidden.
class characterF : public QWidget {
    Q_OBJECT
public:
    // The request, in the order the method hands it over.
    QString DatMSCharacter;
    qint16 intLevo = 0;
    qint16 intVrh = 0;
    qint16 intDirekcija = 0;
    QString strOd;
    QString strZa;
    QString strPredmet;
    QString strDatum;

    ~characterF() override;

    // The host there is, or a new one.
    static characterF *obtain();
    // The host there is, or null.
    static characterF *current();

    // Showing the host (it never appears on screen) loads it: the character is loaded and
    // the announcement queued. A host that holds a character already queues nothing more.
    void setVisible(bool visible) override;
    bool isShown() const { return m_shown; }

    // The stand-in for the character control; null while no character could be loaded.
    CharacterStage *Agent() const { return m_Agent; }

private:
    characterF();
    void load();
    void unload();

    QPointer<CharacterStage> m_Agent;
    bool m_shown = false;
};

} // namespace mailwick::agent
