#include "characterF.h"

#include "CharacterRequests.h"
#include "CharacterStage.h"

namespace mailwick::agent {

namespace {

QPointer<characterF> &theHost()
{
    static QPointer<characterF> host;
    return host;
}

} // namespace

characterF::characterF()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("characterF"));
}

characterF::~characterF()
{
    delete m_Agent;
}

characterF *characterF::current()
{
    return theHost();
}

characterF *characterF::obtain()
{
    if (!theHost())
        theHost() = new characterF;
    return theHost();
}

void characterF::setVisible(bool visible)
{
    // The host only holds the request: it is never mapped, so it neither shows nor keeps
    // the program running.
    m_shown = visible;
    if (visible && !m_Agent)
        load();
}

void characterF::load()
{
    auto *stage = new CharacterStage;
    if (!stage->loadCharacter(DatMSCharacter)) {
        // The load ends here; the host stays, and a later call tries the file again.
        delete stage;
        return;
    }
    m_Agent = stage;
    connect(stage, &CharacterStage::hidden, this, &characterF::unload);
    stage->play(announcementRequests(
        {intLevo, intVrh, intDirekcija, strOd, strZa, strPredmet, strDatum}));
}

void characterF::unload()
{
    // The next call makes a fresh host at once, even before this one is gone.
    if (theHost() == this)
        theHost() = nullptr;
    m_shown = false;
    if (m_Agent)
        m_Agent->close();
    deleteLater();
}

} // namespace mailwick::agent
