// A file descriptor owned by one scope: closed when the scope ends, unless handed on.
#pragma once

#include <unistd.h>

namespace os {

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    // Closes the one held (if any) and holds `fd`.
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Hands the descriptor on; the caller closes it.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes it now: false when close reports an error (a write that did not reach the file).
    bool Close() { return ::close(Release()) == 0; }

private:
    int m_fd = -1;
};

} // namespace os
