#include "AlsaReports.h"

#include <dlfcn.h>

namespace mailwick {

namespace {

// As ALSA declares its error handler; declared here so that nothing links ALSA itself.
using AlsaErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void quietAlsaError(const char *, int, const char *, int, const char *, ...) {}

} // namespace

void quietAlsaReports()
{
    // Only a library already loaded: the back-end loads the one it reports through.
    void *alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa)
        return;
    if (auto set = reinterpret_cast<SetAlsaErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
        set(&quietAlsaError);
    ::dlclose(alsa);
}

} // namespace mailwick
