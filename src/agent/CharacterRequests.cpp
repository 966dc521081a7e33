/*
 * Turns one announcement into the fixed request list the character plays: appear, move, point or
 * wave, speak the five message lines, then hide. Only the gesture step depends on intDirekcija.
 */
#include "CharacterRequests.h"

namespace mailwick::agent {

QList<CharacterRequest> announcementRequests(const Announcement &a)
{
    using Kind = CharacterRequest::Kind;
    // The first four spoken lines end with this line end; balloonText removes it before the
    // balloon shows the words.
    const QString lineEnd = QStringLiteral("\r\n");
    QList<CharacterRequest> requests;
    requests.append({Kind::Show, {}, {}});
    requests.append({Kind::MoveTo, QPoint(a.intLevo, a.intVrh), {}});
    // Example: at (300, 200), direction 2 points at (250, 200) and direction 1 at (450, 200). Any
    // other value, such as 0 or 3, waves.
    if (a.intDirekcija == 2)
        requests.append({Kind::GestureAt, QPoint(a.intLevo - 50, a.intVrh), {}});
    else if (a.intDirekcija == 1)
        requests.append({Kind::GestureAt, QPoint(a.intLevo + 150, a.intVrh), {}});
    else
        requests.append({Kind::Play, {}, QStringLiteral("Wave")});
    requests.append({Kind::Speak, {}, QStringLiteral("You've got mail!") + lineEnd});
    requests.append({Kind::Speak, {}, a.strPredmet + lineEnd});
    requests.append({Kind::Speak, {}, QStringLiteral("From: ") + a.strOd + lineEnd});
    requests.append({Kind::Speak, {}, QStringLiteral("To: ") + a.strZa + lineEnd});
    // The date line is the last one spoken and gets no line end.
    requests.append({Kind::Speak, {}, QStringLiteral("Date: ") + a.strDatum});
    requests.append({Kind::Hide, {}, {}});
    return requests;
}

} // namespace mailwick::agent
