#pragma once

// The one-slot hand-over of a request between processes (the CommandLine value), guarded by
// an inter-process lock so that quick hand-overs neither overwrite nor lose each other. It is
// kept in the session's runtime folder beside the instance lock, not among the settings: only
// running processes pass it, and a settings write waits for the disk.
//
// Beside the text the slot keeps its writer's token. The writer holds a lock on a file named
// by the token for as long as it waits, so a text whose writer was killed is known as stale
// and the next writer overwrites it at once; and the hand-over message carries the token, so
// a receiver that reacts late opens nothing for a text that was taken back or replaced, or
// whose writer no longer waits. A receiver that takes a text confirms it to its waiting writer
// through a FIFO beside the token file; a writer counts its text as taken only on that word.
//
// Every wait is bounded. The slot's lock ("mailwick-commandline.lock") is waited for 2 s at
// most each time: a process that holds it longer makes writers give up (put or waitUntilTaken
// false, the caller shows the request itself) and receivers find nothing, instead of holding
// them. The slot's file is never opened through a link or in a way that waits on a FIFO:
// anything but a regular file at its path is renamed aside with a line on standard error.
//
// Texts are UTF-8. Plain C++: a second start hands its request over without loading Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mailwick {

class CommandLineWriter {
public:
    CommandLineWriter() = default;
    ~CommandLineWriter(); // a text still in the slot then becomes stale
    CommandLineWriter(const CommandLineWriter &) = delete;
    CommandLineWriter &operator=(const CommandLineWriter &) = delete;

    // Waits (bounded) until the slot is empty or holds a text whose writer no longer waits,
    // then writes the text under this writer's token. False when the slot stayed taken for
    // the whole wait, or its lock past its own bound: the caller must not count on the
    // hand-over then.
    bool put(std::string_view text, int timeoutMs = 4000);

    // Nonzero once put has succeeded; the hand-over message carries it.
    uint32_t token() const { return m_token; }

    // Waits (bounded) until a receiver has confirmed that it took the text. False in every
    // other case, so the caller shows the request itself: the text still there at the end (it
    // is taken back), or gone without the receiver's word (the slot's folder removed, a
    // receiver that died half-way), or the slot's lock out of reach.
    bool waitUntilTaken(int timeoutMs);

private:
    bool holdToken();
    void releaseToken();
    bool drainTaken(); // true when it read anything; a receiver's byte sets m_taken

    uint32_t m_token = 0;
    int m_tokenFd = -1;
    int m_takenFd = -1; // the read end of the FIFO a receiver signals through
    bool m_taken = false;
    std::string m_folder;
    std::string m_tokenPath;
};

// How long a sender waits for the receiver: 3 s; tests shorten it through the environment
// variable MAILWICK_HANDOVER_WAIT_MS.
int handOverWaitMs();

// The receiver of a hand-over message: the text, taken out of the slot, when the slot still
// holds the text of the writer with that token; nothing otherwise.
std::optional<std::string> takeCommandLineFor(uint32_t token);

// Removes what senders killed while they waited left behind, all in one sweep: every file
// named as a token file or its FIFO, of whatever kind, unless a waiting writer holds that
// token file locked. Only files untouched for a minute go, which keeps clear of a writer that
// has just created its token file and not locked it yet. Returns how many files went.
int removeAbandonedHandOverFiles();

// The slot's file: "mailwick-commandline" beside the instance lock.
std::string commandLineSlotPath();
// The lock held for each read-modify-write of it: "mailwick-commandline.lock" beside it.
std::string commandLineSlotLockPath();

// What an empty slot reads as, as an empty setting did when the slot lived among the settings.
inline constexpr char kEmptyCommandLine[] = "error";

// What the slot holds now, "error" when it is empty; it stays there.
std::string readCommandLine();

// Reads and empties the slot whoever wrote it (a request that asks for the slot itself);
// "error" when it was empty.
std::string takeCommandLine();

} // namespace mailwick
