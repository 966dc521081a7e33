#pragma once

// The report window, "Bulletin Board": every kept message, rescanned every 59 seconds, with
// commands to notify again, dismiss, open, move and resize. One per process, made when it is
// shown and freed when it is closed. Outside the resident service its scans fire the
// reminders too; in the service the service does.

#include "ReportCommands.h"
#include "ReportScan.h"
#include "records/Clock.h"
#include "WindowSteps.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class QAction;
class QLabel;
class QToolBar;
class QTreeView;
class QFrame;

namespace mailwick {

class ReportModel;

// The state the window was put in last, as the ReportState setting stores it.
enum class ReportWindowState { Normal = 0, Minimized = 1, Maximized = 2 };

class reportF : public QWidget {
    Q_OBJECT
public:
    // The process's report window, or null.
    static reportF *instance();
    // Loads the window when there is none; shows it when asked to.
    static reportF *open(bool show);

    // The clock says which day is today in the time columns.
    explicit reportF(QWidget *parent = nullptr, Clock clock = systemClock());
    ~reportF() override;

    ReportModel *model() const { return m_model; }
    ReportScan *scanner() const { return m_scan; }
    QTreeView *list() const { return m_Lista; }
    QToolBar *toolbar() const { return m_Toolbar; }
    QTimer *timer() { return &m_Timer; }
    TwipsRect rectTwips() const;
    ReportWindowState reportState() const { return m_state; }

    // Commands, on the selected rows where they act on rows.
    void reNotify();
    void dismiss();
    void openMessages();
    void synchronize();
    void step(WindowStep step); // only in the normal state
    void headerClicked(int column);
    void minimizeWindow();
    void restoreWindow();
    void maximizeWindow();

    // The keys of both tables; true when used.
    bool handleKey(QKeyEvent *event);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void buildList();
    StoredReportPlace restorePlace();
    std::array<int, 6> storedColumnWidths() const;
    void openColumns(const StoredReportPlace &stored, const std::array<int, 6> &storedWidths);
    void restoreState();
    // Says which files a dismiss could not delete, and why; their rows stay.
    void tellNotDeleted(const QStringList &files);
    void buildToolbar();
    void buildCaptionBar();
    void relayout();
    void placeTwips(const TwipsRect &rect);
    void syncTwipsFromPixels();
    void setStepButtonsEnabled(bool enabled);
    void paintCaption(bool pressed);
    void makeReachable();
    void fitColumns();
    int listRoom() const;
    std::array<ColumnNeed, 6> columnNeeds() const;
    void stepButton(WindowStep grow, WindowStep shrink);
    QStringList selectedKeys() const;
    void saveOnClose();
    void saveSettings();

    Clock m_clock;
    ReportModel *m_model = nullptr;
    ReportScan *m_scan = nullptr;
    QTreeView *m_Lista = nullptr;
    QToolBar *m_Toolbar = nullptr;
    QLabel *m_barP = nullptr;
    QLabel *m_captionL = nullptr;
    QLabel *m_minimizeL = nullptr;
    QLabel *m_restoreL = nullptr;
    QLabel *m_maximizeL = nullptr;
    QLabel *m_closeL = nullptr;
    std::array<QFrame *, 3> m_borders{}; // left, right, bottom
    std::array<QAction *, 6> m_stepActions{}; // toolbar buttons 8 to 13
    QTimer m_Timer;

    TwipsRect m_rect;
    std::array<int, 6> m_columnTwips{};
    std::array<int, 6> m_wanted{}; // pixels: the widths as the user or the opening made them
    bool m_fittingColumns = false;
    QSize m_askedSize; // the size the window last gave itself, in pixels
    bool m_sizeGiven = false; // the user sized the window: only then is its size stored
    ReportWindowState m_state = ReportWindowState::Normal;
    bool m_sortAscending = true; // one toggle for every column
    TwipsRect m_dragStart; // where a drag of the caption bar began
    bool m_saved = false;
};

} // namespace mailwick
