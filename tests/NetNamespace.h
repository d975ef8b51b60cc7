#pragma once

// Runs a piece of a test inside a network namespace of its own (and, when
// asked, a mount namespace), where it may send anything: no packet can leave
// the namespace, whose only interface is its own loopback.

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessera::test {

// The exit status of a namespace child that could not set itself up (the
// machine or its container does not allow it): the test is skipped.
inline constexpr int kNoNamespace = 77;

// Runs `body` in a forked child inside fresh namespaces with the loopback
// interface up, and returns its exit status (0 when `body` returned 0;
// kNoNamespace when the namespaces could not be made). The child reports
// failures on standard error.
inline int run_in_network_namespace(const std::function<int()>& body, bool own_mounts = false)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return kNoNamespace;
    if (child == 0) {
        if (::unshare(CLONE_NEWNET | (own_mounts ? CLONE_NEWNS : 0)) != 0)
            ::_exit(kNoNamespace);
        if (own_mounts && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kNoNamespace);
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::snprintf(request.ifr_name, sizeof request.ifr_name, "lo");
        if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
            ::_exit(kNoNamespace);
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            ::_exit(kNoNamespace);
        ::close(fd);
        int rc = 1;
        try {
            rc = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "namespace child: %s\n", e.what());
        }
        std::fflush(nullptr);
        ::_exit(rc);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Writes one of the namespace's own settings under /proc/sys/net (from inside it).
inline bool set_net_sysctl(const std::string& name, const std::string& value)
{
    std::ofstream out("/proc/sys/net/" + name);
    out << value << '\n';
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace tessera::test
