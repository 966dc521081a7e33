#pragma once

#include "windows/TwipsPlace.h"

#include <QString>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace mailwick {

// The plain "You've got mail!" window, for a request without a message file.
class classicF : public QWidget {
    Q_OBJECT
public:
    explicit classicF(QWidget *parent = nullptr);
    ~classicF() override;

    // Set by the creator before the window is shown.
    QString od;
    QString za;
    QString predmet;
    QString datum;
    QString SadrzajPoruke; // kept, not shown
    // The count of open notification windows when the request was made: 1 marks the first.
    int openWindowCount = 1;

    // The composed information text.
    QString informacije;

    void setVisible(bool visible) override;

    // Alt+arrow moves the window by 40 twips a press; the position is kept in twips so that
    // moves add up exactly.
    void moveByTwips(int dx, int dy);
    int leftTwips() const { return m_place.left(); }
    int topTwips() const { return m_place.top(); }

private:
    // Alt+arrows move, Escape closes, Return presses OK, whichever child has the focus.
    bool windowKey(const QKeyEvent *event);
    void load();
    void keepFrameOnScreen();
    void placeAtTwips(int left, int top);

    QLabel *m_slikaI = nullptr;
    QLabel *m_informacijeL = nullptr;
    QPushButton *m_okD = nullptr;
    bool m_loaded = false;
    TwipsPlace m_place{this};
};

} // namespace mailwick
