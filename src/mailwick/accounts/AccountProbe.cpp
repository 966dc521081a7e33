#include "AccountProbe.h"

// Stands in until the IMAP sessions are built: the Test button says so instead of connecting.

namespace mailwick {

ProbeResult probeAccount(const Account &, const QString &)
{
    ProbeResult result;
    result.message = QStringLiteral("This build cannot connect to IMAP servers yet");
    return result;
}

} // namespace mailwick
