#pragma once

// The hand-over between processes of one user: the running process listens on one local
// socket, "mailwick-handover" in the runtime folder; a later start connects, writes its
// display and its argument text, and waits for one byte. The receiver sends it only once the
// request is shown or kept (its message file taken over into the messages folder), so a
// receiver killed after the byte still lists the message, and a sender that hears nothing
// shows the request itself. Every step is bounded by the hand-over's wait.
//
// The socket is the user's alone: mode 0600, the peer's user checked on both sides
// (SO_PEERCRED). A stale socket file is replaced only after a refused connection; anything
// else at its path is set aside with one line on standard error. A runtime folder whose path
// does not fit a socket address is reached through a descriptor of the folder.
//
// Plain C++: a second start hands its request over without loading Qt.

#include <string>
#include <string_view>

#include <sys/types.h>

namespace mailwick {

// "mailwick-handover" in the instance's folder (RuntimeFolder.h).
std::string handOverSocketPath();

// How long each step of a hand-over waits: 2 s; tests shorten it through the environment
// variable MAILWICK_HANDOVER_WAIT_MS.
int handOverWaitMs();

enum class HandOverSent {
    Taken,      // the receiver showed or kept it
    NoReceiver, // nobody listens: the sender is the first process
    NotTaken,   // a receiver that went away or did not answer in time
    OtherDisplay, // the receiver shows another display: the sender shows it on its own
};

// Hands the text over to the running process of the user; display: the sender's DISPLAY.
HandOverSent sendHandOver(std::string_view display, std::string_view text, int waitMs);

// The two bytes a receiver may answer.
inline constexpr char kHandOverTaken = '1';
inline constexpr char kHandOverOtherDisplay = 'D';

// A request as it comes off a connection: "display NUL text NUL".
struct HandOverRequest {
    std::string display;
    std::string text;
};
// Complete once both parts are there; false while more is to come. Longer than limit bytes,
// or anything after the second NUL: a broken request (broken set).
bool parseHandOverRequest(const std::string &bytes, HandOverRequest &request, bool &broken,
                          size_t limit = 16u << 20);

// Whether two DISPLAY values name the same display (":0", ":0.0" and "unix:0" do).
bool sameDisplay(std::string_view a, std::string_view b);

// Whether the process at the other end of the connection is this user's.
bool peerIsThisUser(int fd);

// The listening side.
class HandOverListenSocket {
public:
    enum class Mode {
        IfNoneListens, // a first start: another process's live socket stays
        Replace,       // the resident service: it takes the path over from a first start
    };
    HandOverListenSocket() = default;
    ~HandOverListenSocket(); // closes; removes the socket file while it is still this one's
    HandOverListenSocket(const HandOverListenSocket &) = delete;
    HandOverListenSocket &operator=(const HandOverListenSocket &) = delete;

    // Binds and listens (non-blocking). False when another process listens already
    // (IfNoneListens) or the folder cannot take the socket (a line on standard error says so).
    bool listen(Mode mode);
    void close();
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace mailwick
