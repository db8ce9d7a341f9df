#include "platform/provider/live_links.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/provider/file_access.h"
#include "platform/provider/interrupted_calls.h"

namespace kelvo_com {

namespace {

[[noreturn]] void Fail(const char* call, int error) { throw MachineReadFailure(call, error, "rtnetlink"); }

struct SocketCloser {
    int fd;
    ~SocketCloser() {
        if (fd >= 0) ::close(fd);
    }
};

int OpenRouteSocket(unsigned groups) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) Fail("socket", errno);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        ::close(fd);
        Fail("bind", error);
    }
    return fd;
}

// The bytes of a link-layer address as sysfs writes them: two lower-case
// hexadecimal digits per byte, joined by ':'.
std::string AddressText(const unsigned char* bytes, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        char digits[4];
        std::snprintf(digits, sizeof digits, i == 0 ? "%02x" : ":%02x", bytes[i]);
        text += digits;
    }
    return text;
}

LiveLink LinkOf(const nlmsghdr* message) {
    const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
    LiveLink link;
    link.index = info->ifi_index;
    link.type = info->ifi_type;
    link.flags = info->ifi_flags;
    int length = static_cast<int>(IFLA_PAYLOAD(message));
    for (const rtattr* attribute = IFLA_RTA(info); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        const auto* data = static_cast<const unsigned char*>(RTA_DATA(attribute));
        const std::size_t size = RTA_PAYLOAD(attribute);
        switch (attribute->rta_type) {
            case IFLA_IFNAME: {
                const char* name = reinterpret_cast<const char*>(data);
                link.name.assign(name, strnlen(name, size));
                break;
            }
            case IFLA_ADDRESS: link.address = AddressText(data, size); break;
            case IFLA_MASTER: link.hasMaster = true; break;
            default: break;
        }
    }
    return link;
}

}  // namespace

LinkChangeWatch::LinkChangeWatch() : m_socket(OpenRouteSocket(RTMGRP_LINK)) {}

LinkChangeWatch::~LinkChangeWatch() { ::close(m_socket); }

bool LinkChangeWatch::SawChange() const {
    char byte;
    const ssize_t got = RetryInterrupted([&] { return ::recv(m_socket, &byte, sizeof byte, MSG_DONTWAIT | MSG_PEEK); });
    if (got >= 0) return true;                              // a notification waits
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;  // none came
    if (errno == ENOBUFS) return true;                      // more came than the socket keeps
    Fail("recv", errno);
}

std::optional<std::vector<LiveLink>> DumpLiveLinks() {
    SocketCloser dump{OpenRouteSocket(0)};
    struct {
        nlmsghdr header;
        ifinfomsg info;
        rtattr maskAttribute;
        uint32_t mask;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    // The counters are no fact of the identity, and most of a link's bytes.
    request.maskAttribute.rta_type = IFLA_EXT_MASK;
    request.maskAttribute.rta_len = RTA_LENGTH(sizeof request.mask);
    request.mask = RTEXT_FILTER_SKIP_STATS;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    const ssize_t sent = RetryInterrupted([&] {
        return ::sendto(dump.fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    });
    if (sent < 0) Fail("sendto", errno);

    std::vector<LiveLink> links;
    bool interrupted = false;
    // The kernel fills each part of a dump to at most 32 KiB.
    std::vector<nlmsghdr> buffer((64u << 10) / sizeof(nlmsghdr));
    const std::size_t size = buffer.size() * sizeof(nlmsghdr);
    for (;;) {
        const ssize_t got = RetryInterrupted([&] { return ::recv(dump.fd, buffer.data(), size, MSG_TRUNC); });
        if (got < 0) Fail("recv", errno);
        if (got == 0) Fail("recv", EPROTO);
        if (static_cast<std::size_t>(got) > size) Fail("recv", EMSGSIZE);
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        const std::size_t length = static_cast<std::size_t>(got);
        // The messages of this part, each aligned after the one before it.
        std::size_t at = 0;
        while (at + sizeof(nlmsghdr) <= length) {
            const auto* message = reinterpret_cast<const nlmsghdr*>(bytes + at);
            const std::size_t messageLength = message->nlmsg_len;
            if (messageLength < sizeof(nlmsghdr) || messageLength > length - at) Fail("recv", EPROTO);
            at += NLMSG_ALIGN(messageLength);
            if ((message->nlmsg_flags & NLM_F_DUMP_INTR) != 0) interrupted = true;
            if (message->nlmsg_type == NLMSG_DONE) return interrupted ? std::nullopt : std::make_optional(links);
            if (message->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                Fail("RTM_GETLINK", error->error < 0 ? -error->error : EPROTO);
            }
            if (message->nlmsg_type == RTM_NEWLINK) links.push_back(LinkOf(message));
        }
    }
}

}  // namespace kelvo_com
