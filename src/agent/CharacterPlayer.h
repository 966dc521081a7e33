#pragma once

// Plays the character's queued requests one after another, without a clock: the stage's
// timer (or a test) calls advance() with the milliseconds that have passed.

#include "CharacterRequests.h"

#include <QRect>
#include <QSize>

#include <functional>

namespace mailwick::agent {

// What the stage shows at a moment.
struct CharacterPose {
    enum class Gesture { None, PointLeft, PointRight, Wave };

    bool visible = false;
    qreal opacity = 0;   // 0 .. 1, for appearing and fading away
    QPoint topLeft;      // the character's top-left corner on the screen
    Gesture gesture = Gesture::None;
    qreal phase = 0;     // 0 .. 1 through the gesture
    QString balloon;     // the words in the speech balloon; empty: no balloon
};

class CharacterPlayer {
public:
    void setCharacterSize(QSize size) { m_size = size; }
    // The screen area the character appears in; it glides in from beside its place.
    void setScreen(QRect area) { m_screen = area; }

    void enqueue(const QList<CharacterRequest> &requests);
    const QList<CharacterRequest> &queue() const { return m_queue; }
    // The request playing now; queue().size() once everything has played.
    int currentIndex() const { return m_current; }
    bool finished() const { return m_current >= m_queue.size(); }
    // Milliseconds left of the request playing now (once it has begun).
    int remaining() const { return m_begun ? m_duration - m_elapsed : 0; }

    // Plays on by the given time, through as many requests as it covers.
    void advance(int milliseconds);
    // The user hid the character: whatever plays is cut short and it fades away.
    void hideNow();

    const CharacterPose &pose() const { return m_pose; }
    // How long a request plays, given the pose it starts from.
    int durationOf(const CharacterRequest &request) const;

    // The Hide event: called when a hide request has played. It may destroy the owner of the
    // player only later (deleteLater), never from inside the call.
    std::function<void()> onHidden;

private:
    void begin();
    void show(qreal t);
    void finish();
    QPoint appearPoint() const;

    QList<CharacterRequest> m_queue;
    int m_current = 0;
    bool m_begun = false;
    int m_elapsed = 0;
    int m_duration = 0;
    QPoint m_from;
    qreal m_fromOpacity = 1;
    bool m_placed = false;
    QSize m_size{1, 1};
    QRect m_screen;
    CharacterPose m_pose;
};

// The words of a speech request as the balloon shows them: without the line end.
QString balloonText(const QString &words);

} // namespace mailwick::agent
