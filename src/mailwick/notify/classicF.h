#pragma once

#include "windows/TwipsPlace.h"

#include <QPointer>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace mailwick {

// What the classic window shows, on the screen the dialogs open on.
struct ClassicView {
    QString sender;
    QString subject;
    QString recipients;
    QString date;
    QPointer<QScreen> screen;
    // Mark as Read of the message where it lives in the user's mail, offered only when set;
    // false with a one-line reason when it could not be marked.
    std::function<bool(QString *problem)> markRead = {};
};

// The plain "You've got mail!" window, for a request without a message file.
class classicF : public QWidget {
    Q_OBJECT
public:
    explicit classicF(QWidget *parent = nullptr);
    ~classicF() override;

    // Fills the window in and gives it its size, before it is placed and shown.
    void present(ClassicView view);
    const ClassicView &view() const { return m_view; }
    // The composed text it shows (ClassicText.h).
    const QString &information() const { return m_information; }
    // The work area of its screen, in twips.
    QRect screenTwips() const;
    void placeAtTwips(int left, int top);

    void setVisible(bool visible) override;
    // Mark as Read, where the view offers it: closes the window, or says in a box why not.
    void markRead();

    // Alt+arrow moves the window by 40 twips a press; the position is kept in twips so that
    // moves add up exactly.
    void moveByTwips(int dx, int dy);
    int leftTwips() const { return m_place.left(); }
    int topTwips() const { return m_place.top(); }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Alt+arrows move, Escape closes, Return presses OK, whichever child has the focus.
    bool windowKey(const QKeyEvent *event);
    void keepFrameOnScreen();

    QLabel *m_slikaI = nullptr;
    QLabel *m_informacijeL = nullptr;
    QPushButton *m_okD = nullptr;
    ClassicView m_view;
    QString m_information;
    TwipsPlace m_place{this};
};

} // namespace mailwick
