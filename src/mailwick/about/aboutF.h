#pragma once

#include "windows/TwipsPlace.h"

#include <QPixmap>
#include <QWidget>

#include <QStringList>

#include <array>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace mailwick {

// The about window: the program's identity, a small looping animation, the release notes and
// the home page.
class aboutF : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrames = 8;

    explicit aboutF(QWidget *parent = nullptr);

    int frame() const { return m_frame; }

    // Alt+arrow moves the window by 40 twips a press; the position is kept in twips so that
    // moves add up exactly.
    void moveByTwips(int dx, int dy);
    int leftTwips() const;
    int topTwips() const;

public slots:
    // The moon's next frame, on the animation timer; tests call it directly.
    void nextMoonFrame();
    void openReleaseNotes();
    void openHomePage();

private:
    void buildCaptionBar(const QString &about);
    void buildWebButtons();
    bool keyPressed(QKeyEvent *event);
    void fillList(const QStringList &lines);
    void fitListHeight();
    void placeAtTwips(int left, int top);
    void setCaptionPressed(bool pressed);
    void showFrame();

    QWidget *m_barP = nullptr;
    QLabel *m_captionL = nullptr;
    QLabel *m_closeL = nullptr;
    QLabel *m_pozadinaP = nullptr;
    QListWidget *m_Lista = nullptr;
    QGroupBox *m_FrameWeb = nullptr;
    QPushButton *m_releaseD = nullptr;
    QPushButton *m_donationsD = nullptr;
    QTimer *m_Timer = nullptr;
    std::array<QPixmap, kFrames> m_mesecI;
    int m_frame = 0;
    TwipsPlace m_place{this};
};

} // namespace mailwick
