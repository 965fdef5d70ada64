/*
 * Opens an IPv4 stream connection to a viewer and pushes length-prefixed messages through it, with
 * a time limit on connecting and on stalled sends. The constructor and Reconnect get their
 * descriptor from createClientSocket, and both sendData overloads write through SendAll. A failed
 * send goes through Drop, which resets _socket to -1 and _connected to false together. Later sends
 * then return false at once until Reconnect succeeds.
 */
#include "io/GlanceClient.h"
#include "base/RunContext.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/FatalError.h"
#include "base/OutputHandler.h"

namespace {

// The IPv4 address of host in network byte order, or INADDR_NONE.
in_addr_t LookupHostAddress(const char* host)
{
    // A dotted address needs no resolver. For other text inet_addr yields INADDR_NONE and
    // getaddrinfo takes over.
    in_addr_t address = inet_addr(host);
    if (address != INADDR_NONE)
        return address;
    addrinfo hints{};
    // Asking for AF_INET only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return INADDR_NONE;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

// Milliseconds for poll, at least 1.
int Milliseconds(double seconds)
{
    // Rounds up, so 0.0004 s waits 1 ms instead of not at all. The negated test also turns NaN
    // into 1, and the cap keeps the cast within int.
    const double ms = std::ceil(seconds * 1000.0);
    if (!(ms >= 1.0))
        return 1;
    return ms > 1e9 ? 1000000000 : static_cast<int>(ms);
}

// Connects fd to address within timeout seconds. The socket is blocking again afterwards.
bool ConnectWithin(int fd, const sockaddr_in& address, double timeout)
{
    // Non-blocking mode lets connect return at once, so that poll can bound the wait. Failure
    // returns may leave the flag set; the caller closes fd then.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    int rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // An interrupted connect carries on in the background just like EINPROGRESS, so both are
    // awaited with poll instead of calling connect again.
    if (rc < 0 && (errno == EINPROGRESS || errno == EINTR)) {
        pollfd p{fd, POLLOUT, 0};
        do {
            rc = poll(&p, 1, Milliseconds(timeout));
        } while (rc < 0 && errno == EINTR);
        if (rc <= 0)
            return false;
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error != 0)
            return false;
        rc = 0;
    }
    if (rc < 0)
        return false;
    return fcntl(fd, F_SETFL, flags) == 0;
}

} // namespace

// _sendTimeout has to be set before the body runs, because createClientSocket reads it. Zero, a
// negative value or NaN becomes 5 s.
GlanceClient::GlanceClient(RunContext& context, std::string hostname, unsigned short port, double sendTimeout)
    : _context(context), _connected(false), _socket(-1), _hostname(std::move(hostname)), _port(port),
      _sendTimeout(sendTimeout > 0 ? sendTimeout : 5.0)
{
    _socket = createClientSocket(_hostname.c_str(), _port);
    if (_socket == -1) {
        _context.PrintError("\nsocket creation failed for host [%s] on port [%d]!\n", _hostname.c_str(), _port);
        _context.FlushError();
        Fatal("ERROR: \tno viewer listens on [%s:%d] to receive the trajectories", _hostname.c_str(), _port);
    }
    _connected = true;
}

GlanceClient::~GlanceClient()
{
    close();
}

// Returns the descriptor without storing it in _socket, so the caller has to keep or close it.
int GlanceClient::createClientSocket(const char* host, unsigned short port)
{
    if (host == nullptr) {
        _context.PrintError("%s", "invalid parameter");
        _context.PrintError("%s", "lookupHostAddress() failed");
        return -1;
    }
    const in_addr_t address = LookupHostAddress(host);
    if (address == INADDR_NONE) {
        _context.PrintError("%s", "lookupHostAddress() failed");
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        _context.PrintError("%s", "socket creation failed");
        return -1;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    if (!ConnectWithin(fd, target, _sendTimeout)) {
        _context.PrintError("%s", "connect() failed");
        ::close(fd);
        return -1;
    }
    // A viewer that stops reading makes a send give up after this time instead of blocking the run.
    timeval timeout{};
    // Whole seconds and the remainder are split: 2.5 s gives tv_sec 2 and tv_usec 500000.
    timeout.tv_sec = static_cast<time_t>(_sendTimeout);
    timeout.tv_usec = static_cast<suseconds_t>((_sendTimeout - std::floor(_sendTimeout)) * 1e6);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    return fd;
}

bool GlanceClient::SendAll(const char* data, size_t length)
{
    while (length > 0) {
        // MSG_NOSIGNAL turns a broken connection into an error return instead of SIGPIPE. A send
        // may take only part: 6 of 10 bytes leaves 4 for the next turn.
        const ssize_t sent = send(_socket, data, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false; // includes EAGAIN: nothing accepted within the send timeout
        }
        if (sent == 0)
            return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool GlanceClient::sendData(const char* text)
{
    if (text == nullptr) {
        _context.PrintError("%s", "invalid message buffer!");
        return false;
    }
    return sendData(text, std::strlen(text));
}

bool GlanceClient::sendData(const char* data, size_t length)
{
    if (data == nullptr) {
        _context.PrintError("%s", "invalid message buffer!");
        return false;
    }
    if (!_connected)
        return false;
    const std::string lengthLine = StringFormat("%zu\n", length);
    if (!SendAll(lengthLine.data(), lengthLine.size())) {
        _context.PrintError("%s", "sending message Size failed");
        _context.PrintError("%s", "leaving sendMessage()");
        Drop();
        return false;
    }
    if (!SendAll(data, length)) {
        _context.PrintError("%s", "sending message failed");
        _context.PrintError("%s", "leaving sendMessage()");
        Drop();
        return false;
    }
    return true;
}

bool GlanceClient::Reconnect()
{
    // Releases the old descriptor first; overwriting _socket would leak it.
    Drop();
    _socket = createClientSocket(_hostname.c_str(), _port);
    _connected = _socket != -1;
    return _connected;
}

void GlanceClient::close()
{
    // Once dropped, _connected is false and _socket is -1, so a second call, such as the one from
    // the destructor, does nothing.
    if (_connected && shutdown(_socket, SHUT_RDWR) != 0) {
        _context.PrintError("%s", "shutdown() failed");
        _context.PrintError("%s", "shutdown and close socket failed!");
        _context.PrintError("%s", "leaving main() with error");
    }
    Drop();
}

void GlanceClient::Drop()
{
    if (_socket != -1)
        ::close(_socket);
    _socket = -1;
    _connected = false;
}
