#pragma once

// The requests the character plays, in order, as the host queues them.

#include <QList>
#include <QPoint>
#include <QString>

namespace mailwick::agent {

struct CharacterRequest {
    enum class Kind { Show, MoveTo, GestureAt, Play, Speak, Hide };

    Kind kind = Kind::Show;
    QPoint point;  // MoveTo: where the top-left corner goes; GestureAt: what it points at
    QString text;  // Play: the animation's name; Speak: the words

    friend bool operator==(const CharacterRequest &, const CharacterRequest &) = default;
};

struct Announcement {
    qint16 intLevo = 0;
    qint16 intVrh = 0;
    qint16 intDirekcija = 0;
    QString strOd;
    QString strZa;
    QString strPredmet;
    QString strDatum;
};

// Show; move to (intLevo, intVrh); gesture towards the dialog (direction 2: 50 pixels left of
// the character, 1: 150 right of it) or wave; the five lines; hide.
QList<CharacterRequest> announcementRequests(const Announcement &announcement);

} // namespace mailwick::agent
