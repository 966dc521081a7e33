/*
 * Holds the program's usage text as one constant string and hands it out through usageText(). The
 * text covers the switches, the quiet time, the hand-over without a display, and where settings
 * and messages live. Nothing here reads or checks arguments.
 */
#include "Usage.h"

namespace mailwick {

namespace {

// An array in an unnamed namespace, so it is local to this file and its size is fixed when
// compiled. The adjacent literals join into one string, and it ends with a line feed as the header
// promises.
const char kUsage[] =
    "Usage: mailwick [/m=MESSAGE-FILE] [/f=SENDER] [/t=RECIPIENTS] [/s=SUBJECT] [/d=DATE]\n"
    "                [/skin=SKIN] [/type=N]\n"
    "       mailwick -Report | -Schedule | -Options | -About | -Vantor | -Notify | -Embedding\n"
    "       mailwick -Quiet [MINUTES] | -Resume\n"
    "       mailwick /? | -? | -h | --help | --version | -version\n"
    "\n"
    "Shows a notification window for one e-mail message. A mail filter passes the path of the\n"
    "message it has just saved with /m=; the window reads sender, recipients, subject and date\n"
    "from it and moves it into the messages folder. The arguments are joined with blanks and\n"
    "cut before each \"/\" that starts a switch, so paths keep their slashes.\n"
    "\n"
    "Classic dialog, the fields given:\n"
    "  mailwick \"/f=Ann Smith <ann@example.org>\" \"/t=Bob Jones <bob@example.org>\"\n"
    "           \"/s=hi!\"\n"
    "Modern dialog, the message file given:\n"
    "  mailwick /m=/home/bob/Mail/messages/new.eml /f=ann@example.org\n"
    "           /t=bob@example.org\n"
    "\n"
    "  -Report     the report: the list of kept messages (\"Bulletin Board\")\n"
    "  -Schedule   the resident service: the reminders, the watched mail folders and a\n"
    "              status icon in the panel with the count of kept messages; one a user\n"
    "  -Options    the options window\n"
    "  -About      the about window\n"
    "  -Vantor     the history ticker: the kept messages scrolling by\n"
    "  -Notify     a plain \"New Mail\" box\n"
    "  -Embedding  serve requests on the session bus (started by the bus)\n"
    "  -Quiet      no window pops up, for MINUTES (a whole number from 1 to 525600, a year)\n"
    "              or until -Resume; every message is kept for the report. Anything else\n"
    "              after -Quiet or -Resume is refused with status 2\n"
    "  -Resume     ends the quiet time: one notification says how many messages arrived and\n"
    "              reminders came due, or a line on the terminal that nothing did\n"
    "\n"
    "Without a display (as under a mail delivery agent) the notification is handed to the\n"
    "session's service over the user's session bus and mailwick returns at once.\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/Mailwick/Mailwick.conf. Messages, faces and skins:\n"
    "$MAILWICK_HOME, else $XDG_DATA_HOME/mailwick. See mailwick(1).\n";

} // namespace

// Needs no Qt and no setup, so it can be called before anything else is started.
const char *usageText()
{
    // Points at static storage that lives as long as the program; callers must not free or change
    // it.
    return kUsage;
}

} // namespace mailwick
