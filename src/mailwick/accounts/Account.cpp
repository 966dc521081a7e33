/*
 * Gives the usual port for a security choice: 993 for Tls, and 143 for StartTls and Plain.
 */
#include "Account.h"

namespace mailwick {

int defaultPort(AccountSecurity security)
{
    return security == AccountSecurity::Tls ? 993 : 143;
}

} // namespace mailwick
