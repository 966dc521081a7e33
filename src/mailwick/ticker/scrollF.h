#pragma once

#include "HistoryTicker.h"
#include "records/Clock.h"
#include "windows/TwipsPlace.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace mailwick {

// The history ticker: the summaries of the kept messages scrolling upwards, endlessly, until
// the user closes it. It reads the messages folder once, when it is first shown.
class scrollF : public QWidget {
    Q_OBJECT
public:
    explicit scrollF(QWidget *parent = nullptr);

    // Where the summaries come from and when the ticker opened; set before the first show.
    // Unset, openedAt is the clock's time at the first show.
    QString folder;
    QDateTime openedAt;
    Clock clock = systemClock();

    void setVisible(bool visible) override;

    const HistoryTicker &ticker() const { return m_ticker; }
    int leftTwips() const { return m_place.left(); }
    int topTwips() const { return m_place.top(); }

public slots:
    // One step of each panel's scroll, on its timer; tests call them directly.
    void scrollPanelA();
    void scrollPanelB();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    bool keyPressed(QKeyEvent *event);
    void showTicker();
    void setCaptionPressed(bool pressed);

    HistoryTicker m_ticker;
    QWidget *m_panels[2] = {};
    QLabel *m_labels[2] = {};
    QTimer *m_timers[2] = {};
    QWidget *m_barP = nullptr;
    QLabel *m_captionL = nullptr;
    QLabel *m_closeL = nullptr;
    bool m_loaded = false;
    TwipsPlace m_place{this};
};

} // namespace mailwick
