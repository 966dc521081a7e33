#pragma once

namespace mailwick {

// Counts idle seconds of a process that serves requests from other programs: it may leave once
// it has had no running call and no open window for the whole grace time.
class IdleCountdown {
public:
    explicit IdleCountdown(int graceTicks) : m_grace(graceTicks) {}
    // One tick (a second); true when the process should leave now.
    bool tick(bool busy)
    {
        m_idle = busy ? 0 : m_idle + 1;
        return m_idle >= m_grace;
    }

private:
    int m_grace;
    int m_idle = 0;
};

// "-Embedding": serve requests on the session bus until idle. Returns the exit code.
int serveEmbedding();

} // namespace mailwick
