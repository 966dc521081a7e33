#pragma once

#include "CharacterPlayer.h"
#include "SpeechBalloon.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QMovie;
class QTimer;

namespace mailwick::agent {


// Stands in for the desktop's character control: shows the character picture in a frameless
// top-most window shaped like it, and plays the queued requests. A click hides it.
class CharacterStage : public QWidget {
    Q_OBJECT
public:
    CharacterStage();
    ~CharacterStage() override;

    // Any picture Qt can read; an animated one animates. False when it cannot be read.
    bool loadCharacter(const QString &path);
    QSize characterSize() const { return m_size; }
    bool animated() const { return m_movie != nullptr; }

    // Queues the requests and starts playing them.
    void play(const QList<CharacterRequest> &requests);
    const CharacterPlayer &player() const { return m_player; }

    // Plays on by the given time and shows the result; the stage's timer calls it with the
    // time that has really passed, tests with any.
    void advance(int milliseconds);
    const SpeechBalloon *balloon() const { return m_balloon; }

signals:
    // The character has been hidden, by its hide request or by the user.
    void hidden();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage characterPicture() const;
    QImage renderPose() const;
    void showPose();
    void tick();

    CharacterPlayer m_player;
    QSize m_size;
    QImage m_still;
    QMovie *m_movie = nullptr;
    QImage m_frame;
    QImage m_rendered;
    QPoint m_balloonAnchor;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    QPointer<SpeechBalloon> m_balloon;
};

} // namespace mailwick::agent
